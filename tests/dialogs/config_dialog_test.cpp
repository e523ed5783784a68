// The configuration dialog through its real procedure and template over the
// headless dialog backend: what it shows, what OK, Cancel and the close button
// store, the Browse buttons' file dialogs and the 254-character cut.
#include "shell/config_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/dialogs.h"
#include "backend/headless_dialogs.h"
#include "resources/config_dialog.h"
#include "shell/run_mode.h"
#include "shell/settings.h"
#include "temp_folder.h"
#include "win32/messagebox.h"
#include "win32/registry.h"
#include "win32/resources.h"
#include "win32/testing.h"
#include "win32/window_testing.h"
#include "win32/windows.h"

namespace {

using vx::backend::HeadlessDialogBackend;

// Shown and stored when the registry holds no name. The trailing blank belongs to both fallback
// texts, and the comparisons below are exact.
const std::string kPictureFallback = "Couldn't load filename from registry ";
const std::string kShapeFallback = "Select a mirror shape first to run this program. ";
// A made-up handle. The resource table is registered under this value, so DialogBoxParamA has to
// be given the same one to find the template.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x5200));
const vx::win32::DialogResource kDialogs[] = {vx::resources::kConfigDialogResource};
// The dialogs sit in the fourth slot of the table; the other kinds of resource stay empty.
const vx::win32::ResourceTable kResources = {{}, {}, {}, kDialogs, {}};

// Gives each test its own folder for the win32 layer, so no stored name carries over from one test
// to the next. The checks for "absent" and for the fallback texts depend on that.
class ConfigDialogTest : public ::testing::Test {
 protected:
  // The windowing state, the backend choice and the script are global, so they are put back before
  // each test. Passing null drops a backend chosen earlier, and the tests then run on the headless
  // one that dialogs() scripts.
  void SetUp() override {
    vx::win32::testing::UseFolder(folder.path());
    vx::win32::testing::ResetWindowing();
    vx::win32::RegisterResources(kInstance, &kResources);
    vx::backend::SetCurrentDialogs(nullptr);
    dialogs().Reset();
    ProgramInstance = kInstance;
  }
  // Checks every test for a script that fits: no dialog ran out of queued steps, no file dialog
  // opened without a queued answer, and no window outlived its dialog. A test that queues too few
  // steps therefore fails here even if its own expectations hold.
  void TearDown() override {
    EXPECT_EQ(dialogs().StarvedWaits(), 0u);
    EXPECT_EQ(dialogs().UnansweredChoosers(), 0u);
    EXPECT_EQ(vx::win32::testing::LiveWindowingObjects().windows, 0u);
    vx::win32::RegisterResources(kInstance, nullptr);
    vx::win32::testing::UseFolder("");
    ProgramInstance = nullptr;
  }

  // The same object takes the script before the dialog runs and answers questions about it
  // afterwards. Being static, it can be called from the lambdas without captures that some tests
  // queue.
  static vx::backend::HeadlessDialogs& dialogs() { return HeadlessDialogBackend(); }

  // As the entry does it: load the settings, then the dialog.
  static INT_PTR Configure() {
    // The dialog takes its texts from the loaded settings, so a test has to call Store before
    // Configure. The result is 1 (IDOK) when the settings were accepted and 2 (IDCANCEL) when they
    // were not.
    LoadSettings();
    return DialogBoxParamA(kInstance, MAKEINTRESOURCEA(IDD_CONFIGURE), nullptr, ConfigDialog, 0);
  }

  // Puts a value in place as if an earlier run had saved it. An ASSERT in this helper leaves only
  // the helper; the calling test goes on.
  static void Store(const char* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminator: "kept.jpg" is written as 9 bytes.
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // The stored text, or "absent".
  static std::string Stored(const char* name) {
    // Opening, unlike creating, leaves a missing key missing, so asking for a value does not
    // change what later checks see.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return "absent";
    }
    // Zero-filled and offered one byte short, so the text ends in a terminator whatever was
    // stored.
    char data[1024] = {};
    DWORD size = sizeof(data) - 1;
    LONG r = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(data) : "absent";
  }

  // Created before SetUp and removed after TearDown, so the folder exists for as long as the win32
  // layer points at it.
  vx::test::TempFolder folder;
};

// With nothing stored, accepting the dialog at once writes the two fallback texts back as if they
// were file names. MediaPath is not written by OK and stays absent.
TEST_F(ConfigDialogTest, OpensWithTheFallbackTextsAndOkStoresThem) {
  dialogs().QueueEnter();
  EXPECT_EQ(Configure(), 1);
  const vx::backend::HeadlessDialog* shown = dialogs().LastDialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->desc.caption, "Vexarel Screensaver");
  // focused is an index into the controls in template order, not a control id, so it is turned
  // into an id here.
  EXPECT_EQ(shown->desc.controls[shown->focused].id, IDOK);  // the first tab stop
  EXPECT_EQ(dialogs().LastText(IDC_PICTURE_EDIT), kPictureFallback);
  EXPECT_EQ(dialogs().LastText(IDC_SHAPE_EDIT), kShapeFallback);
  EXPECT_EQ(Stored("PictureFileName"), kPictureFallback);
  EXPECT_EQ(Stored("MirrorShapeName"), kShapeFallback);
  EXPECT_EQ(Stored("MediaPath"), "absent");
}

// OK does not look for the files: neither name exists, yet both are stored, and the settings in
// memory change along with the registry.
TEST_F(ConfigDialogTest, OkStoresTheTypedNamesAsTyped) {
  dialogs().QueueReplace(IDC_SHAPE_EDIT, "bare.x");
  dialogs().QueueReplace(IDC_PICTURE_EDIT, "no such picture.jpg");
  dialogs().QueueClick(IDOK);
  EXPECT_EQ(Configure(), 1);
  EXPECT_EQ(Stored("MirrorShapeName"), "bare.x");
  EXPECT_EQ(Stored("PictureFileName"), "no such picture.jpg");
  EXPECT_STREQ(SaverSettings::MirrorShapeName, "bare.x");
}

// The edit class of this test notes the order in which the fields are read.
std::vector<int>* readOrder = nullptr;
// While readOrder is null the class acts like a plain edit. Otherwise each WM_GETTEXT adds the id
// of the field being read.
LRESULT CALLBACK RecordingEdit(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETTEXT && readOrder) readOrder->push_back(GetWindowLongA(window, GWL_ID));
  return DefWindowProcA(window, message, wParam, lParam);
}

// Registering a class named "Edit" before the dialog opens makes its two fields use RecordingEdit.
// The comparison is exact, so it also demands that each field is read just once.
TEST_F(ConfigDialogTest, OkReadsTheShapeFirstThenThePicture) {
  WNDCLASSA edit{};
  edit.lpfnWndProc = RecordingEdit;
  edit.hInstance = kInstance;
  edit.lpszClassName = "Edit";
  ASSERT_NE(RegisterClassA(&edit), 0);
  std::vector<int> order;
  readOrder = &order;
  dialogs().QueueEnter();
  EXPECT_EQ(Configure(), 1);
  // order is a local variable, so the global pointer to it is cleared before the test ends.
  readOrder = nullptr;
  EXPECT_EQ(order, (std::vector<int>{IDC_SHAPE_EDIT, IDC_PICTURE_EDIT}));
}

TEST_F(ConfigDialogTest, CancelEscapeAndTheCloseButtonStoreNothing) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*end)(vx::backend::HeadlessDialogs&);
  };
  const Case cases[] = {
      {"Cancel", [](auto& d) { d.QueueClick(IDCANCEL); }},
      {"Escape", [](auto& d) { d.QueueEscape(); }},
      {"close button", [](auto& d) { d.QueueClose(); }},
  };
  Store("PictureFileName", "kept.jpg");
  Store("MirrorShapeName", "kept.x");
  for (const Case& c : cases) {
    // Drops the script and the results of the case before. The stored names need no renewal, since
    // each case has to leave them as they were.
    dialogs().Reset();
    dialogs().QueueReplace(IDC_PICTURE_EDIT, "typed.jpg");
    dialogs().QueueReplace(IDC_SHAPE_EDIT, "typed.x");
    c.end(dialogs());
    EXPECT_EQ(Configure(), 2) << c.name;
    EXPECT_EQ(Stored("PictureFileName"), "kept.jpg") << c.name;
    EXPECT_EQ(Stored("MirrorShapeName"), "kept.x") << c.name;
  }
}

// The click opens the file dialog, which takes the queued cancel as its answer; the queued call
// then runs while the configuration dialog is still open.
TEST_F(ConfigDialogTest, BrowseThenCancelLeavesTheFieldAndTheSettings) {
  Store("PictureFileName", "kept.jpg");
  dialogs().QueueClick(IDC_PICTURE_BROWSE);
  dialogs().QueueFileCancel();
  dialogs().QueueCall([] {
    EXPECT_EQ(dialogs().LastText(IDC_PICTURE_EDIT), "kept.jpg");
    EXPECT_STREQ(SaverSettings::PictureFileName, "kept.jpg");
  });
  dialogs().QueueClick(IDCANCEL);
  EXPECT_EQ(Configure(), 2);
  // A cancelled file dialog is still recorded.
  EXPECT_EQ(dialogs().FileChoosers().size(), 1u);
  EXPECT_EQ(Stored("PictureFileName"), "kept.jpg");
}

// Browsing changes the field and the settings in memory at once, while the registry waits for OK.
// OK reads the fields again, so the name typed after browsing replaces the chosen one.
TEST_F(ConfigDialogTest, BrowseFillsTheFieldWithTheFullPathAndAHandEditWins) {
  std::string picture = folder / "lake.JPG";
  // The file dialog accepts only files that exist, so both are created first. Their contents play
  // no part in the choice.
  vx::test::WriteFile(picture, "not really a picture");
  std::string shape = folder / "oval.x";
  vx::test::WriteFile(shape, "xof ");
  dialogs().QueueClick(IDC_PICTURE_BROWSE);
  dialogs().QueueFileAnswer(picture);
  dialogs().QueueClick(IDC_SHAPE_BROWSE);
  dialogs().QueueFileAnswer(folder / "missing.x");  // the chooser refuses it and asks again
  dialogs().QueueFileAnswer(shape);
  dialogs().QueueCall([&] {
    EXPECT_EQ(dialogs().LastText(IDC_PICTURE_EDIT), picture);
    EXPECT_EQ(dialogs().LastText(IDC_SHAPE_EDIT), shape);
    EXPECT_EQ(SaverSettings::PictureFileName, picture);
    EXPECT_EQ(Stored("PictureFileName"), "absent");  // only OK writes
  });
  dialogs().QueueReplace(IDC_PICTURE_EDIT, "by hand.bmp");
  dialogs().QueueClick(IDOK);
  EXPECT_EQ(Configure(), 1);
  EXPECT_EQ(Stored("PictureFileName"), "by hand.bmp");
  EXPECT_EQ(Stored("MirrorShapeName"), shape);
  // Two and not three: the refused answer and the one after it belong to the same file dialog.
  ASSERT_EQ(dialogs().FileChoosers().size(), 2u);
  EXPECT_EQ(dialogs().FileChoosers()[1].refused, (std::vector<std::string>{folder / "missing.x"}));
}

TEST_F(ConfigDialogTest, ATextLongerThan254CharactersIsStoredCut) {
  std::string longName(300, 'n');
  // A repeating alphabet shows where the cut falls: the last character kept, at index 253, is 't'
  // (253 % 26 = 19), and the first one lost is 'u'.
  for (std::size_t i = 0; i < longName.size(); ++i) longName[i] = static_cast<char>('a' + i % 26);
  dialogs().QueueReplace(IDC_SHAPE_EDIT, longName);
  // Exactly at the limit, so this name has to be stored whole.
  dialogs().QueueReplace(IDC_PICTURE_EDIT, longName.substr(0, 254));
  dialogs().QueueEnter();
  EXPECT_EQ(Configure(), 1);
  EXPECT_EQ(Stored("MirrorShapeName"), longName.substr(0, 254));
  EXPECT_EQ(Stored("PictureFileName"), longName.substr(0, 254));
}

TEST_F(ConfigDialogTest, BothFileDialogsStartInTheMediaPathWithTheirTitlesAndFilters) {
  struct Case {
    const char* name;
    const char* mediaPath;  // nullptr: none stored
    const char* folder;
  };
  // The case without a media path has to come first, because Reset does not remove the value that
  // the second case stores. A Windows path loses its drive and gets forward slashes.
  const Case cases[] = {
      {"no media path", nullptr, "/"},
      {"a stored media path", "C:\\Vexarel\\Media\\", "/Vexarel/Media/"},
  };
  for (const Case& c : cases) {
    dialogs().Reset();
    if (c.mediaPath) Store("MediaPath", c.mediaPath);
    dialogs().QueueClick(IDC_PICTURE_BROWSE);
    dialogs().QueueFileCancel();
    dialogs().QueueClick(IDC_SHAPE_BROWSE);
    dialogs().QueueFileCancel();
    dialogs().QueueEscape();
    EXPECT_EQ(Configure(), 2);
    const auto& choosers = dialogs().FileChoosers();
    ASSERT_EQ(choosers.size(), 2u) << c.name;
    // The file dialogs are listed in the order they opened, which is the order of the two clicks.
    const auto& picture = choosers[0].request;
    const auto& shape = choosers[1].request;
    EXPECT_EQ(picture.title, "Open picture file for reflection.");
    EXPECT_EQ(shape.title, "Open Mirror Shape");
    for (const auto* request : {&picture, &shape}) {
      EXPECT_EQ(request->folder, c.folder) << c.name;
      EXPECT_TRUE(request->mustExist);
      EXPECT_EQ(request->selectedFilter, 0);
      EXPECT_NE(request->owner, 0u);  // modal to the configuration dialog
    }
    using F = vx::backend::FileFilter;
    // Turns the filters into standard pairs, which gtest can compare and print, so that one
    // comparison covers their number, order, descriptions and patterns.
    auto pairs = [](const std::vector<F>& filters) {
      std::vector<std::pair<std::string, std::string>> out;
      for (const F& f : filters) out.emplace_back(f.description, f.pattern);
      return out;
    };
    EXPECT_EQ(pairs(picture.filters), (std::vector<std::pair<std::string, std::string>>{
                                          {"Picture files JPEG(*.jpg)", "*.jpg"},
                                          {"Bitmap(*.bmp)", "*.bmp"},
                                          {"Targa(*.TGA)", "*.tga"},
                                          {"All files (*.*)", "*.*"}}));
    EXPECT_EQ(pairs(shape.filters),
              (std::vector<std::pair<std::string, std::string>>{{"Mirror files  (*.x)", "*.x"}}));
  }
}

}  // namespace
