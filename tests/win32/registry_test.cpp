// The registry calls over their files: values, limits, handles, the machine
// overlay, atomic and safe saving, damaged files and concurrent writers.
#include "win32/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "registry_tree.h"
#include "temp_folder.h"
#include "win32/testing.h"

namespace {

using vx::test::Exists;
using vx::test::ListFolder;
using vx::test::ReadFile;
using vx::test::WriteFile;

// Points the registry calls at a fresh temporary folder for each test, so that their effect can be
// checked in real files. Tests write through the API with Create and SetText, then either read
// back with Read or parse the user file itself with ParseText. The user file takes the writes,
// while the machine file only supplies values beneath it. Some tests plant a file first to see how
// damaged, oversized or unreadable input is treated.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { vx::win32::testing::UseFolder(folder.path()); }
  // Runs before the folder member is destroyed, so the registry is no longer directed at it when
  // it goes.
  void TearDown() override { vx::win32::testing::UseFolder(""); }

  std::string UserFile() const { return folder / "registry"; }
  std::string MachineFile() const { return folder / "machine-registry"; }

  // Creates or opens a key under HKEY_CLASSES_ROOT. The caller must close the handle; a failure is
  // recorded by EXPECT_EQ, as ASSERT_EQ cannot be used in a function that returns a value.
  HKEY Create(const char* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    return key;
  }

  // The size counts the closing NUL, so "abcdefghi" is stored as 10 bytes and reads back with the
  // NUL included.
  static LONG SetText(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  }

  // The value's bytes, or the error code as text.
  static std::string Read(HKEY key, const char* name, DWORD* type = nullptr) {
    // A value above 512 bytes would come back as an error text. Elsewhere "error 2" is
    // ERROR_FILE_NOT_FOUND and "error 6" is ERROR_INVALID_HANDLE.
    BYTE data[512];
    DWORD size = sizeof data;
    LONG r = RegQueryValueExA(key, name, nullptr, type, data, &size);
    if (r != ERROR_SUCCESS) return "error " + std::to_string(r);
    return std::string(reinterpret_cast<char*>(data), size);
  }

  vx::test::TempFolder folder;
};

TEST_F(RegistryTest, ValuesReadBackWithTheirTypeAndNamesIgnoreCase) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(SetText(key, "PictureFileName", "C:\\pics\\lake.jpg"), ERROR_SUCCESS);
  // A NUL, a byte above 127, a line feed and a quote would each upset a line-based text file if
  // they were stored unescaped.
  const BYTE blob[] = {0, 1, 0xff, '\n', '"'};
  ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  DWORD seven = 7;
  ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  HKEY again = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "VEXAREL", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(again);

  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "vexarel", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0;
  // The text has 16 characters and its NUL makes 17; the explicit length keeps that NUL in the
  // expected string.
  EXPECT_EQ(Read(key, "picturefilename", &type), std::string("C:\\pics\\lake.jpg\0", 17));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(Read(key, "BLOB", &type), std::string(reinterpret_cast<const char*>(blob), 5));
  EXPECT_EQ(type, REG_BINARY);
  // A DWORD comes back as its four little-endian bytes, so 7 is 07 00 00 00.
  EXPECT_EQ(Read(key, "Count", &type), std::string("\x07\0\0\0", 4));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(Read(key, "Missing"), "error 2");
  RegCloseKey(key);

  // Starts out non-null so that the check below proves a failed open clears the handle.
  HKEY none = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vexarel\\Nothing", 0, KEY_READ, &none),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(none, nullptr);
}

TEST_F(RegistryTest, AReadNeverWritesPastItsLimit) {
  HKEY key = Create("Vexarel");
  ASSERT_EQ(SetText(key, "Name", "abcdefghi"), ERROR_SUCCESS);  // 10 bytes with the NUL

  BYTE buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // One byte short of the 10 stored. The call must report the needed size and the type, yet leave
  // the buffer alone instead of filling it partly.
  DWORD size = 9;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(type, REG_SZ);
  for (BYTE b : buffer) EXPECT_EQ(b, '#') << "the buffer was touched";

  size = 10;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 10u);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "abcdefghi");
  // Index 10 is the first byte past the value, so it still holds the filler.
  EXPECT_EQ(buffer[10], '#');

  // Without a buffer the call only asks for the size, and succeeds even though the size passed in
  // is 0.
  size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, buffer, nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryTest, StaleForeignAndReadOnlyHandlesAreRefused) {
  HKEY key = Create("Vexarel");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetText(key, "Name", "x"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Read(key, "Name"), "error 6");

  // A new key in the same slot does not revive the old handle.
  HKEY reused = Create("Vexarel");
  EXPECT_NE(reused, key);
  EXPECT_EQ(Read(key, "Name"), "error 6");
  RegCloseKey(reused);

  // Values that no registry call handed out, null among them, must be turned away without being
  // followed as pointers.
  for (HKEY foreign : {reinterpret_cast<HKEY>(1), reinterpret_cast<HKEY>(0x12345678),
                       static_cast<HKEY>(nullptr)}) {
    EXPECT_EQ(Read(foreign, "Name"), "error 6");
    EXPECT_EQ(RegCloseKey(foreign), ERROR_INVALID_HANDLE);
  }

  // Access is settled when the key is opened: a KEY_READ handle cannot write, although the file
  // itself could be changed.
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  EXPECT_EQ(SetText(readOnly, "Name", "x"), ERROR_ACCESS_DENIED);
  RegCloseKey(readOnly);
}

TEST_F(RegistryTest, MachineFileIsOverlaidByTheUserFileAndNeverWritten) {
  // Backslashes are escaped twice here, once for C++ and once for the file format: four in the
  // source are two in the file and one in the key path.
  const std::string machine =
      "[\"HKEY_LOCAL_MACHINE\\\\Software\\\\Microsoft\\\\DirectX\"]\n"
      "\"DX8SDK Samples Path\"=sz:\"D:\\\\dx\\\\demo\"\n"
      "\"Other\"=sz:\"machine\"\n";
  WriteFile(MachineFile(), machine);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(Read(key, "DX8SDK Samples Path"), std::string("D:\\dx\\demo\0", 11));
  RegCloseKey(key);
  // Ancestors of a listed key exist too.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  // The key is listed only in the machine file, yet it opens for writing because the change goes
  // to the user file.
  ASSERT_EQ(
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_ALL_ACCESS, &key),
      ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, "Other", "user"), ERROR_SUCCESS);
  EXPECT_EQ(Read(key, "Other"), std::string("user\0", 5));
  // The overlay works value by value: overriding "Other" does not hide its neighbour from the
  // machine file.
  EXPECT_EQ(Read(key, "DX8SDK Samples Path"), std::string("D:\\dx\\demo\0", 11));
  RegCloseKey(key);
  EXPECT_EQ(ReadFile(MachineFile()), machine);
  EXPECT_NE(ReadFile(UserFile()).find("\"Other\"=sz:\"user\""), std::string::npos);
}

TEST_F(RegistryTest, SavingReplacesTheFileWholeAndKeepsWhatItHeld) {
  // Holds things the test does not set through the API: a value of type 11 in raw form and a key
  // under another root. A save must carry both over.
  WriteFile(UserFile(),
            "# hand-written\n"
            "[\"HKEY_CLASSES_ROOT\\\\Vexarel\"]\n"
            "\"MediaPath\"=sz:\"C:\\\\media\"\n"
            "\"Unknown\"=raw(11):\"\\x01\\x02\"\n"
            "[\"HKEY_CURRENT_USER\\\\Elsewhere\"]\n"
            "\"Keep\"=dword:0x0000002a\n");
  // This descriptor stays with the old file even after another takes over its name, so its
  // contents can be compared later.
  int oldFile = ::open(UserFile().c_str(), O_RDONLY);
  ASSERT_GE(oldFile, 0);
  std::string before = ReadFile(UserFile());

  HKEY key = Create("Vexarel");
  ASSERT_EQ(SetText(key, "PictureFileName", "new.jpg"), ERROR_SUCCESS);
  RegCloseKey(key);

  // The old file was replaced by a rename, not rewritten in place.
  char old[4096];
  ssize_t n = ::pread(oldFile, old, sizeof old, 0);
  ::close(oldFile);
  EXPECT_EQ(std::string(old, static_cast<std::size_t>(n)), before);

  vx::win32::registry::ParseResult saved = vx::win32::registry::ParseText(ReadFile(UserFile()));
  EXPECT_TRUE(saved.complete);
  const auto* vexarel = saved.tree.FindKey("HKEY_CLASSES_ROOT\\Vexarel");
  ASSERT_NE(vexarel, nullptr);
  // MediaPath and Unknown from the planted file, plus the new PictureFileName.
  EXPECT_EQ(vexarel->values.size(), 3u);
  // The parsed tree files values under lower-case names, hence "unknown" for "Unknown".
  EXPECT_EQ(vexarel->values.at("unknown").type, 11u);
  EXPECT_EQ(vexarel->values.at("unknown").data, "\x01\x02");
  const auto* elsewhere = saved.tree.FindKey("HKEY_CURRENT_USER\\Elsewhere");
  ASSERT_NE(elsewhere, nullptr);
  // 0x2a as four little-endian bytes.
  EXPECT_EQ(elsewhere->values.at("keep").data, std::string("\x2a\0\0\0", 4));

  // Only the file and its lock file remain: no temporary left behind.
  EXPECT_EQ(ListFolder(folder.path()), (std::vector<std::string>{"registry", "registry.lock"}));
  struct stat st {};
  ASSERT_EQ(::stat(UserFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, ADamagedFileCountsAsAbsentAndIsKeptAsideBeforeItIsReplaced) {
  // One good value, then a string without its closing quote, a garbage line and a key header
  // without its end. "Orphan" follows the broken header and must not be credited to Vexarel, the
  // last good key.
  const std::string damaged =
      "[\"HKEY_CLASSES_ROOT\\\\Vexarel\"]\n"
      "\"PictureFileName\"=sz:\"good.jpg\"\n"
      "\"MirrorShapeName\"=sz:\"unterminated\n"
      "garbage \x01\xff line\n"
      "[\"HKEY_CLASSES_ROOT\\\\Vexarel\n"
      "\"Orphan\"=sz:\"after a broken key\"\n";
  WriteFile(UserFile(), damaged);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Damage costs only the lines it touches: the sound value before it still reads.
  EXPECT_EQ(Read(key, "PictureFileName"), std::string("good.jpg\0", 9));
  EXPECT_EQ(Read(key, "MirrorShapeName"), "error 2");
  EXPECT_EQ(Read(key, "Orphan"), "error 2");

  ASSERT_EQ(SetText(key, "MirrorShapeName", "oval.x"), ERROR_SUCCESS);
  EXPECT_EQ(Read(key, "PictureFileName"), std::string("good.jpg\0", 9));
  EXPECT_EQ(Read(key, "MirrorShapeName"), std::string("oval.x\0", 7));
  RegCloseKey(key);

  std::vector<std::string> names = ListFolder(folder.path());
  // The user file, the copy set aside and the lock file. In name order "registry.damaged-" comes
  // before "registry.lock", so the copy is at index 1.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "registry");
  EXPECT_EQ(names[1].rfind("registry.damaged-", 0), 0u) << names[1];
  EXPECT_EQ(ReadFile(folder / names[1]), damaged);
  EXPECT_TRUE(vx::win32::registry::ParseText(ReadFile(UserFile())).complete);

  // The next save finds a sound file and keeps nothing more aside.
  key = Create("Vexarel");
  ASSERT_EQ(SetText(key, "PictureFileName", "other.jpg"), ERROR_SUCCESS);
  RegCloseKey(key);
  // Still three: a further copy would have made four.
  EXPECT_EQ(ListFolder(folder.path()).size(), 3u);
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeitherUsedNorDestroyed) {
  ASSERT_EQ(::mkdir(UserFile().c_str(), 0700), 0);  // unreadable as a file, cannot be linked
  WriteFile(UserFile() + "/inside", "precious");

  HKEY key = nullptr;
  // For reading, the unusable file counts as holding no keys, so the result is "not found".
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  DWORD disposition = 0;
  // Creating a key saves at once, so the failure to replace the file shows here and not at a later
  // write.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_CANTWRITE);
  EXPECT_EQ(ReadFile(UserFile() + "/inside"), "precious");
}

TEST_F(RegistryTest, ATooLargeFileIsKeptAsideWhole) {
  // One byte over the limit is the smallest file that must be refused.
  std::string huge(vx::win32::registry::kMaxFileBytes + 1, '#');
  WriteFile(UserFile(), huge);
  HKEY key = Create("Vexarel");
  ASSERT_EQ(SetText(key, "PictureFileName", "a.jpg"), ERROR_SUCCESS);
  RegCloseKey(key);
  std::vector<std::string> names = ListFolder(folder.path());
  ASSERT_EQ(names.size(), 3u);
  // The full size shows that the copy was not cut at the limit.
  EXPECT_EQ(ReadFile(folder / names[1]).size(), huge.size());
}

TEST_F(RegistryTest, TwoProcessesSavingAtOnceLoseNothing) {
  constexpr int kWrites = 40;
  // The key exists before the fork, so both children only add values. Its handle is closed first
  // and each child opens its own.
  HKEY key = Create("Vexarel");
  RegCloseKey(key);
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = ::fork();
    ASSERT_GE(children[child], 0);
    // A failed assertion in a child would not reach the parent's results, so children report by
    // exit code: 2 for a failed open, 3 for a failed write. Using _exit also skips the exit
    // handlers inherited from the parent.
    if (children[child] == 0) {
      HKEY own = nullptr;
      if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, KEY_ALL_ACCESS, &own) != ERROR_SUCCESS)
        ::_exit(2);
      for (int i = 0; i < kWrites; ++i) {
        // Names run from p0_0 to p1_39 with no overlap, so a missing one means a lost write and
        // not an overwritten value.
        std::string name = "p" + std::to_string(child) + "_" + std::to_string(i);
        if (SetText(own, name.c_str(), std::string(100, static_cast<char>('a' + child))) !=
            ERROR_SUCCESS)
          ::_exit(3);
      }
      ::_exit(0);
    }
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  vx::win32::registry::ParseResult saved = vx::win32::registry::ParseText(ReadFile(UserFile()));
  EXPECT_TRUE(saved.complete);
  const auto* vexarel = saved.tree.FindKey("HKEY_CLASSES_ROOT\\Vexarel");
  ASSERT_NE(vexarel, nullptr);
  // All 2 * 40 = 80 values must be there. A process that saved from a stale copy of the file would
  // drop what the other had added in between.
  EXPECT_EQ(vexarel->values.size(), 2u * kWrites);
}

TEST_F(RegistryTest, XdgFoldersNameTheFiles) {
  // Lifts the folder set by SetUp, so that the XDG variables decide where the files are.
  vx::win32::testing::UseFolder("");
  // Only "etc" is made here; "config" is left for the save to create.
  std::string config = folder / "config", dirs = folder / "etc";
  ::mkdir(dirs.c_str(), 0700);
  ::mkdir((dirs + "/vexarel").c_str(), 0700);
  WriteFile(dirs + "/vexarel/registry",
            "[\"HKEY_LOCAL_MACHINE\\\\Software\\\\Microsoft\\\\DirectX\"]\n\"A\"=sz:\"m\"\n");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", ("relative/ignored:" + dirs).c_str(), 1);
  HKEY key = nullptr;
  ASSERT_EQ(
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_ALL_ACCESS, &key),
      ERROR_SUCCESS);
  // The value is found in the second entry of XDG_CONFIG_DIRS; the relative first entry is passed
  // over, as the XDG rules ask for absolute paths.
  EXPECT_EQ(Read(key, "A"), std::string("m\0", 2));
  EXPECT_EQ(SetText(key, "B", "u"), ERROR_SUCCESS);
  RegCloseKey(key);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_DIRS");
  // The write of "B" went below XDG_CONFIG_HOME, making the missing folders on the way.
  EXPECT_TRUE(Exists(config + "/vexarel/registry"));
}

}  // namespace
