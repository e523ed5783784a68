// The two-step media lookup: as named, then in the registry's media folder.
#include <gtest/gtest.h>
#include <scene/media_lookup.h>
#include <sys/stat.h>
#include <unistd.h>
#include <win32/registry.h>
#include <win32/testing.h>

#include <cstring>
#include <string>

#include "temp_folder.h"

namespace {

using vx::test::WriteFile;

class MediaLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::win32::testing::UseFolder(folder_ / "state");
    ::mkdir((folder_ / "state").c_str(), 0700);
    ::mkdir((folder_ / "cwd").c_str(), 0700);
    ::mkdir((folder_ / "dx").c_str(), 0700);
    ::mkdir((folder_ / "dx/Media").c_str(), 0700);
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    previous_ = here;
    ASSERT_EQ(::chdir((folder_ / "cwd").c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(previous_.c_str()), 0);
    vx::win32::testing::UseFolder("");
  }

  // The machine-wide media folder value, as an installation registers it.
  void SetMediaFolder(const std::string& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "DX8SDK Samples Path", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  vx::test::TempFolder folder_;
  std::string previous_;
};

TEST_F(MediaLookupTest, FindsNamesAsGivenThenInTheMediaFolder) {
  WriteFile(folder_ / "cwd/oval.x", "here");
  WriteFile(folder_ / "dx/Media/oval.x", "media");
  WriteFile(folder_ / "dx/Media/ripple.x", "media");
  SetMediaFolder(folder_ / "dx");
  EXPECT_EQ(std::string(SdkMediaPath()), folder_ / "dx" + "\\Media\\");

  char path[MAX_PATH];
  EXPECT_EQ(LocateMediaFile(path, "oval.x"), S_OK);
  EXPECT_STREQ(path, "oval.x") << "the current folder wins";
  EXPECT_EQ(LocateMediaFile(path, "ripple.x"), S_OK);
  EXPECT_EQ(std::string(path), folder_ / "dx" + "\\Media\\ripple.x");

  const std::string absent = folder_ / "nowhere.x";
  EXPECT_EQ(LocateMediaFile(path, absent.c_str()), E_FAIL);
  EXPECT_EQ(std::string(path), absent) << "the name comes back unchanged";
}

TEST_F(MediaLookupTest, WithoutARegistryKeyOnlyTheNameIsTried) {
  EXPECT_STREQ(SdkMediaPath(), "");
  char path[MAX_PATH];
  EXPECT_EQ(LocateMediaFile(path, "oval.x"), E_FAIL);
  EXPECT_STREQ(path, "oval.x");
}

TEST_F(MediaLookupTest, MissingArgumentsLeaveTheBufferAlone) {
  char path[MAX_PATH] = "untouched";
  EXPECT_EQ(LocateMediaFile(path, nullptr), E_INVALIDARG);
  EXPECT_STREQ(path, "untouched");
  EXPECT_EQ(LocateMediaFile(nullptr, "oval.x"), E_INVALIDARG);
}

TEST_F(MediaLookupTest, PathsThatDoNotFitAreNeverShortened) {
  // A file whose name is the first 259 characters of a longer name exists:
  // a lookup that cut the name short would find it.
  std::string shortened = std::string(200, 'a') + ".x";
  WriteFile(folder_ / "cwd/" + shortened, "wrong file");
  SetMediaFolder(folder_ / "dx");
  char path[MAX_PATH];
  std::string tooLong = shortened + std::string(100, 'b');
  EXPECT_EQ(LocateMediaFile(path, tooLong.c_str()), E_FAIL);
  EXPECT_STREQ(path, "");

  // Folder plus name past the buffer: the second attempt is skipped.
  std::string longName(MAX_PATH - 10, 'c');
  WriteFile(folder_ / "dx/Media/" + longName.substr(0, 100), "wrong file");
  EXPECT_EQ(LocateMediaFile(path, longName.c_str()), E_FAIL);
  EXPECT_EQ(std::string(path), longName);

  // A media folder too long to take the suffix names no folder at all.
  SetMediaFolder(std::string(MAX_PATH - 3, 'd'));
  EXPECT_STREQ(SdkMediaPath(), "");
}

}  // namespace
