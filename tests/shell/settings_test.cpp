// The saver's settings in HKEY_CLASSES_ROOT\Vexarel: fallbacks, the 255-byte
// read limit, saving, and a damaged settings file.
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "temp_folder.h"
#include "win32/registry.h"
#include "win32/testing.h"

namespace {

// These tests check LoadSettings and SaveSettings against a registry kept in a temporary folder.
// Some store raw bytes directly, load them and look at the SaverSettings buffers; others fill the
// buffers, save, and read the stored bytes back. The buffers are static and outlive a single test,
// so a test sets the ones it depends on or loads them first.
const std::string kPictureFallback = "Couldn't load filename from registry ";
const std::string kMediaFallback = "C:\\";
const std::string kShapeFallback = "Select a mirror shape first to run this program. ";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { vx::win32::testing::UseFolder(folder.path()); }
  void TearDown() override { vx::win32::testing::UseFolder(""); }

  // Writes the bytes exactly as given and creates the key when it is not there yet. Tests of
  // values without a NUL need this; StoreText adds the NUL for ordinary names.
  static void Store(const char* name, const std::string& bytes, DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void StoreText(const char* name, const std::string& text) {
    Store(name, text + std::string(1, '\0'));
  }

  // The stored bytes, or "absent".
  static std::string Stored(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return "absent";
    char data[1024];
    // Holds the room available before the call and the number of bytes read after it, so the
    // returned string includes a stored NUL.
    DWORD size = sizeof data;
    LONG r = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(data, size) : "absent";
  }

  static std::string Terminated(const std::string& text) { return text + std::string(1, '\0'); }

  vx::test::TempFolder folder;
};

TEST_F(SettingsTest, WithoutAKeyEveryBufferHoldsItsFallback) {
  // Old text in the buffer shows that loading overwrites it even when there is no key at all.
  std::strcpy(SaverSettings::MediaPath, "stale");
  LoadSettings();
  EXPECT_EQ(SaverSettings::PictureFileName, kPictureFallback);
  EXPECT_EQ(SaverSettings::MediaPath, kMediaFallback);
  EXPECT_EQ(SaverSettings::MirrorShapeName, kShapeFallback);
}

TEST_F(SettingsTest, EachValueIsReadOnItsOwn) {
  StoreText("PictureFileName", "C:\\pics\\lake.jpg");
  LoadSettings();
  EXPECT_STREQ(SaverSettings::PictureFileName, "C:\\pics\\lake.jpg");
  EXPECT_EQ(SaverSettings::MediaPath, kMediaFallback);
  EXPECT_EQ(SaverSettings::MirrorShapeName, kShapeFallback);

  StoreText("MediaPath", "D:\\media");
  LoadSettings();
  EXPECT_STREQ(SaverSettings::MediaPath, "D:\\media");
}

TEST_F(SettingsTest, NamesUpTo254CharactersFitAndLongerValuesFallBack) {
  // The limit is 255 bytes including any NUL: 254 characters and a NUL make 255 and fit, while 255
  // characters and a NUL make 256 and give the fallback. 255 bytes without a NUL also fit, because
  // the buffer has one more byte for the terminator.
  struct Case {
    std::string stored;  // the bytes of MirrorShapeName
    std::string loaded;
  } cases[] = {
      {Terminated(std::string(254, 'a')), std::string(254, 'a')},
      {Terminated(std::string(255, 'b')), kShapeFallback},  // 256 bytes with the NUL
      {Terminated(std::string(400, 'c')), kShapeFallback},
      {std::string(255, 'd'), std::string(255, 'd')},  // no NUL, still ends in the buffer
      {"xy", "xy"},                                    // and nothing older shows after it
      {Terminated(""), ""},
  };
  // The cases share one buffer and their order matters: "xy" is loaded right after 255 letters, so
  // it would show any leftovers.
  for (const Case& c : cases) {
    Store("MirrorShapeName", c.stored);
    LoadSettings();
    EXPECT_EQ(SaverSettings::MirrorShapeName, c.loaded) << c.stored.size();
    EXPECT_EQ(SaverSettings::MirrorShapeName[SaverSettings::kBufferSize - 1], '\0');
  }
}

TEST_F(SettingsTest, SavedNamesReadBackAndMediaPathIsNeverWritten) {
  std::strcpy(SaverSettings::PictureFileName, "C:\\pics\\lake.jpg");
  // 254 characters is the longest name that can be saved with its NUL and still be read back.
  std::strcpy(SaverSettings::MirrorShapeName, std::string(254, 's').c_str());
  std::strcpy(SaverSettings::MediaPath, "D:\\not\\stored");
  SaveSettings();
  EXPECT_EQ(Stored("PictureFileName"), Terminated("C:\\pics\\lake.jpg"));
  EXPECT_EQ(Stored("MediaPath"), "absent");

  StoreText("MediaPath", "E:\\media");
  std::strcpy(SaverSettings::PictureFileName, "other.jpg");
  SaveSettings();
  // A MediaPath that is already stored must survive a save, even though the buffer holds a
  // different text at that time.
  EXPECT_EQ(Stored("MediaPath"), Terminated("E:\\media"));

  // Fills the buffer to its last byte, so the strings below compare equal only if loading writes
  // its own terminator.
  std::memset(SaverSettings::PictureFileName, '#', sizeof SaverSettings::PictureFileName);
  LoadSettings();
  EXPECT_STREQ(SaverSettings::PictureFileName, "other.jpg");
  EXPECT_EQ(SaverSettings::MirrorShapeName, std::string(254, 's'));
  EXPECT_STREQ(SaverSettings::MediaPath, "E:\\media");
}

TEST_F(SettingsTest, SavedFallbackTextsReadBackAsOrdinaryNames) {
  LoadSettings();
  SaveSettings();
  // Once saved, a fallback text is a stored value like any other, and the next load reads it from
  // the registry.
  EXPECT_EQ(Stored("PictureFileName"), Terminated(kPictureFallback));
  EXPECT_EQ(Stored("MirrorShapeName"), Terminated(kShapeFallback));
  std::strcpy(SaverSettings::PictureFileName, "changed");
  LoadSettings();
  EXPECT_EQ(SaverSettings::PictureFileName, kPictureFallback);
  EXPECT_EQ(SaverSettings::MirrorShapeName, kShapeFallback);
}

TEST_F(SettingsTest, AFullBufferIsStoredAs255CharactersAndItsNul) {
  // This leaves no NUL anywhere in the buffer. Saving must therefore stop at 255 characters and
  // add the NUL itself, not search for one beyond the end.
  std::memset(SaverSettings::PictureFileName, 'p', sizeof SaverSettings::PictureFileName);
  std::strcpy(SaverSettings::MirrorShapeName, "oval.x");
  SaveSettings();
  EXPECT_EQ(Stored("PictureFileName"), Terminated(std::string(255, 'p')));
}

TEST_F(SettingsTest, ADamagedSettingsFileIsReadAsFarAsPossibleAndKeptAside) {
  const std::string damaged =
      "[\"HKEY_CLASSES_ROOT\\\\Vexarel\"]\n"
      "\"PictureFileName\"=sz:\"lake.jpg\"\n"
      "\"MirrorShapeName\"=sz:\"oval.x\n"  // cut off
      "\x00\x01\x02 noise\n";
  vx::test::WriteFile(folder / "registry", damaged);
  LoadSettings();
  // The complete entry before the damage is still used, while the entry that was cut off counts as
  // missing and gets its fallback.
  EXPECT_STREQ(SaverSettings::PictureFileName, "lake.jpg");
  EXPECT_EQ(SaverSettings::MirrorShapeName, kShapeFallback);

  std::strcpy(SaverSettings::MirrorShapeName, "sphere.x");
  SaveSettings();
  std::vector<std::string> names = vx::test::ListFolder(folder.path());
  // Saving over the damaged file leaves three entries in the folder, and the second one listed
  // holds the old bytes unchanged.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(vx::test::ReadFile(folder / names[1]), damaged);
  LoadSettings();
  // The name rescued from the damaged file was in the buffer when the settings were saved, so it
  // is now in the new file next to the new shape name.
  EXPECT_STREQ(SaverSettings::PictureFileName, "lake.jpg");
  EXPECT_STREQ(SaverSettings::MirrorShapeName, "sphere.x");
}

}  // namespace
