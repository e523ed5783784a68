// Modal dialogs over the headless dialog backend: the messages the dialog
// procedure receives for each user action, focus, texts and their limits,
// and the ways a dialog cannot be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backend/dialogs.h"
#include "backend/headless_dialogs.h"
#include "win32/dialogs.h"
#include "win32/messagebox.h"
#include "win32/resources.h"
#include "win32/window_testing.h"
#include "win32/windows.h"

namespace {

using vx::backend::DialogControlKind;
using vx::backend::HeadlessDialogBackend;
using vx::win32::DialogControlClass;
using vx::win32::DialogControlTemplate;

// The ids tie the template, RecordingProc and the scripts together; they have to differ from IDOK
// and IDCANCEL, which end the dialog.
constexpr int kEdit = 7;
constexpr int kSetTextButton = 42;
constexpr WORD kTemplateId = 300;
constexpr WORD kBrokenTemplateId = 301;

// The order matters: tests address controls by index, and the focus goes to the first tab stop in
// this order. The label stands first so that the focus has something to skip. The label and the
// group box share the id -1.
const DialogControlTemplate kControls[] = {
    {-1, DialogControlClass::Static, "Name:", 4, 4, 40, 8, WS_VISIBLE},
    {kEdit, DialogControlClass::Edit, "start", 4, 14, 100, 12,
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {IDOK, DialogControlClass::Button, "OK", 110, 4, 40, 14,
     WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, DialogControlClass::Button, "Cancel", 110, 20, 40, 14,
     WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {kSetTextButton, DialogControlClass::Button, "Set", 110, 36, 40, 14,
     WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {-1, DialogControlClass::Button, "Group", 2, 30, 104, 20, WS_VISIBLE | BS_GROUPBOX},
};
const vx::win32::DialogTemplate kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    "Test dialog",
    "MS Sans Serif",
    8,
    0,
    0,
    160,
    60,
    kControls,
};
// Its point size is 0, which the template check refuses; the controls are the valid ones from
// above.
const vx::win32::DialogTemplate kBrokenTemplate = {WS_POPUP, "Broken", "MS Sans Serif", 0, 0, 0,
                                                   160,      60,       kControls};
const vx::win32::DialogResource kDialogs[] = {{kTemplateId, &kTemplate},
                                              {kBrokenTemplateId, &kBrokenTemplate}};
const vx::win32::ResourceTable kResources = {{}, {}, {}, kDialogs, {}};
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x5100));

// One message as the procedure saw it. The defaulted comparison lets a whole list of them be
// compared at once; id and code stay 0 for WM_INITDIALOG.
struct Seen {
  UINT message;
  int id;
  int code;
  bool operator==(const Seen&) const = default;
};

// Holds both what a test asks of RecordingProc (initResult, endInInit) and what the procedure
// noted. dialog is meant for steps that run while the dialog is open.
struct Recorder {
  std::vector<Seen> seen;
  INT_PTR initResult = 1;
  bool endInInit = false;
  HWND dialog = nullptr;
  bool initNamedTheEdit = false;  // WM_INITDIALOG's first parameter: the first tab stop
};
// The procedure reaches the running test's record through this pointer. SetUp sets it before a
// dialog can run, and RecordingProc uses it without a check.
Recorder* recorder = nullptr;

// Records only WM_INITDIALOG and WM_COMMAND. Other messages get 0, for not handled, and leave no
// entry, so the expected lists stay short and exact.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      recorder->seen.push_back({message, 0, 0});
      recorder->dialog = dialog;
      recorder->initNamedTheEdit = GetDlgItem(dialog, kEdit) != nullptr &&
                                   reinterpret_cast<HWND>(wParam) == GetDlgItem(dialog, kEdit);
      // Ends the dialog before it has waited for the user; 77 is a result that no button gives.
      if (recorder->endInInit) EndDialog(dialog, 77);
      return recorder->initResult;
    case WM_COMMAND:
      // The low word of wParam names the control, the high word the notification: a button click
      // has code 0, a changed edit EN_CHANGE.
      recorder->seen.push_back({message, LOWORD(wParam), HIWORD(wParam)});
      // The id of the button becomes the result of DialogBoxParamA, which is why the tests compare
      // Run() with IDOK or IDCANCEL.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      if (LOWORD(wParam) == kSetTextButton) SetDlgItemTextA(dialog, kEdit, "set by the program");
      return 1;
    default:
      return 0;
  }
}

// Starved waits are not checked for all tests here, since one test starves its dialog on purpose.
class DialogBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::win32::testing::ResetWindowing();
    vx::win32::RegisterResources(kInstance, &kResources);
    vx::backend::SetCurrentDialogs(nullptr);
    dialogs().Reset();
    recorder = &record;
  }
  // The backend is put back here as well, because one test switches to the one without a display.
  void TearDown() override {
    EXPECT_EQ(vx::win32::testing::LiveWindowingObjects().windows, 0u);
    vx::win32::RegisterResources(kInstance, nullptr);
    vx::backend::SetCurrentDialogs(nullptr);
    recorder = nullptr;
  }
  static vx::backend::HeadlessDialogs& dialogs() { return HeadlessDialogBackend(); }
  // Returns the value given to EndDialog, or -1 if the dialog could not be made.
  INT_PTR Run(HWND owner = nullptr) {
    return DialogBoxParamA(kInstance, MAKEINTRESOURCEA(kTemplateId), owner, RecordingProc, 0);
  }
  Recorder record;
};

TEST_F(DialogBoxTest, ShowsTheTemplateInPixelsAndFocusesTheFirstTabStop) {
  // -2 is neither an index nor the -1 that stands for no focus, so a call that never ran would
  // show up.
  int focused = -2;
  dialogs().QueueCall([&] { focused = dialogs().LastDialog()->focused; });
  dialogs().QueueClick(IDOK);
  EXPECT_EQ(Run(), IDOK);
  const vx::backend::HeadlessDialog* shown = dialogs().LastDialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->open);
  EXPECT_EQ(shown->desc.caption, "Test dialog");
  EXPECT_EQ(shown->desc.pointSize, 8);
  // Base units 6 x 13: 160 x 60 units are 240 x 97 pixels.
  EXPECT_EQ(shown->desc.width, 240);
  EXPECT_EQ(shown->desc.height, 97);
  ASSERT_EQ(shown->desc.controls.size(), std::size(kControls));
  // 4, 14, 100 x 12 units become 4 * 6 / 4 = 6, 14 * 13 / 8 = 22, 100 * 6 / 4 = 150 and 12 * 13 /
  // 8 = 19, with fractions dropped. The height is converted by itself: the difference between the
  // converted bottom, 42, and top would be 20.
  const auto& edit = shown->desc.controls[1];
  EXPECT_EQ(edit.kind, DialogControlKind::Edit);
  EXPECT_EQ(edit.x, 6);
  EXPECT_EQ(edit.y, 22);
  EXPECT_EQ(edit.width, 150);
  EXPECT_EQ(edit.height, 19);
  EXPECT_TRUE(edit.border && edit.tabStop);
  EXPECT_EQ(shown->desc.controls[2].kind, DialogControlKind::DefaultPushButton);
  EXPECT_EQ(shown->desc.controls[3].kind, DialogControlKind::PushButton);
  EXPECT_EQ(shown->desc.controls[5].kind, DialogControlKind::GroupBox);
  EXPECT_EQ(shown->desc.controls[0].kind, DialogControlKind::Label);
  // The label is no tab stop: the focus starts on the edit field.
  EXPECT_EQ(focused, 1);
  EXPECT_TRUE(record.initNamedTheEdit);
  EXPECT_EQ(record.seen, (std::vector<Seen>{{WM_INITDIALOG, 0, 0}, {WM_COMMAND, IDOK, 0}}));
}

// A procedure that returns 0 from WM_INITDIALOG takes charge of the focus itself. This one sets
// none, so no control has it.
TEST_F(DialogBoxTest, AnInitResultOfZeroLeavesTheFocusAlone) {
  record.initResult = 0;
  dialogs().QueueEscape();
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(dialogs().LastDialog()->focused, -1);
}

// Enter, Escape and the close button arrive as the same WM_COMMAND as a click on the matching
// button, so a procedure needs no separate case for them.
TEST_F(DialogBoxTest, EachUserActionBecomesItsCommand) {
  struct Case {
    const char* name;
    void (*script)(vx::backend::HeadlessDialogs&);
    int command;
  };
  const Case cases[] = {
      {"click OK", [](auto& d) { d.QueueClick(IDOK); }, IDOK},
      {"click Cancel", [](auto& d) { d.QueueClick(IDCANCEL); }, IDCANCEL},
      {"Enter presses the default button", [](auto& d) { d.QueueEnter(); }, IDOK},
      {"Escape cancels", [](auto& d) { d.QueueEscape(); }, IDCANCEL},
      {"the close button cancels", [](auto& d) { d.QueueClose(); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, so the script and the record are emptied for each case.
    dialogs().Reset();
    record.seen.clear();
    c.script(dialogs());
    EXPECT_EQ(Run(), c.command) << c.name;
    EXPECT_EQ(record.seen, (std::vector<Seen>{{WM_INITDIALOG, 0, 0}, {WM_COMMAND, c.command, 0}}))
        << c.name;
    EXPECT_EQ(dialogs().StarvedWaits(), 0u) << c.name;
  }
}

// The id -1 belongs to both the label and the group box. The click has to be used up without a
// WM_COMMAND, and Enter then ends the dialog.
TEST_F(DialogBoxTest, ClickingAGroupBoxOrALabelSendsNothing) {
  dialogs().QueueClick(-1);
  dialogs().QueueEnter();
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(record.seen, (std::vector<Seen>{{WM_INITDIALOG, 0, 0}, {WM_COMMAND, IDOK, 0}}));
}

TEST_F(DialogBoxTest, TypedTextReachesTheProgramWithItsLimit) {
  std::string read[4];
  UINT counts[4] = {};
  dialogs().QueueType(kEdit, " and more");
  dialogs().QueueCall([&] {
    // Room for all of the text, for part of it, for the terminator alone, and for nothing.
    const int sizes[4] = {64, 6, 1, 0};
    for (int i = 0; i < 4; ++i) {
      char buffer[64];
      // The filler tells an empty text from an untouched buffer. The count cannot, since it is 0
      // for both size 1 and size 0.
      std::fill(std::begin(buffer), std::end(buffer), '#');
      counts[i] = GetDlgItemTextA(record.dialog, kEdit, buffer, sizes[i]);
      read[i] = buffer[0] == '#' ? "untouched" : std::string(buffer);
    }
  });
  dialogs().QueueClick(IDOK);
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(read[0], "start and more");
  // "start" plus the 9 typed characters; the terminator is not counted.
  EXPECT_EQ(counts[0], 14u);
  EXPECT_EQ(read[1], "start");  // at most size - 1 characters and the terminator
  EXPECT_EQ(counts[1], 5u);
  EXPECT_EQ(read[2], "");
  EXPECT_EQ(counts[2], 0u);
  EXPECT_EQ(read[3], "untouched");
  EXPECT_EQ(counts[3], 0u);
  // The edit told the dialog of its change.
  EXPECT_EQ(record.seen,
            (std::vector<Seen>{
                {WM_INITDIALOG, 0, 0}, {WM_COMMAND, kEdit, EN_CHANGE}, {WM_COMMAND, IDOK, 0}}));
}

// The click makes RecordingProc replace the text. Typing then continues from the new text, so the
// program and the user work on the same contents.
TEST_F(DialogBoxTest, TextsTheProgramSetsAreShown) {
  dialogs().QueueClick(kSetTextButton);
  dialogs().QueueCall([] { EXPECT_EQ(dialogs().LastText(kEdit), "set by the program"); });
  dialogs().QueueType(kEdit, "!");
  dialogs().QueueClick(IDOK);
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(dialogs().LastText(kEdit), "set by the program!");
}

TEST_F(DialogBoxTest, ItemCallsOnSomethingElseFail) {
  char buffer[8] = "xyz";
  EXPECT_FALSE(SetDlgItemTextA(nullptr, kEdit, "a"));
  EXPECT_EQ(GetDlgItemTextA(nullptr, kEdit, buffer, sizeof(buffer)), 0u);
  // A failed read still empties the buffer, so a caller that ignores the count does not go on with
  // old text.
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(EndDialog(nullptr, 1));
  EXPECT_EQ(GetDlgItem(nullptr, kEdit), nullptr);
}

// No step is queued, so a dialog that entered its loop would be counted as a starved wait.
TEST_F(DialogBoxTest, EndingInInitRunsNoLoop) {
  record.endInInit = true;
  EXPECT_EQ(Run(), 77);
  EXPECT_EQ(dialogs().StarvedWaits(), 0u);
}

// When the script runs out, the dialog ends as if cancelled and the wait is counted, so that a
// fixture can report it.
TEST_F(DialogBoxTest, AForgottenScriptClosesTheDialogInsteadOfHanging) {
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(dialogs().StarvedWaits(), 1u);
}

// The dialog's loop ends with 0 on WM_QUIT but leaves the message in the queue. If it were
// swallowed, the program's own loop would never learn that it should end, nor with which code.
TEST_F(DialogBoxTest, AQuitMessageEndsTheDialogAndStaysForTheProgramsLoop) {
  dialogs().QueueCall([] { PostQuitMessage(5); });
  dialogs().QueueClick(IDOK);  // never reached
  EXPECT_EQ(Run(), 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(DialogBoxTest, AnOwnerThatIsNoWindowIsIgnored) {
  dialogs().QueueClick(IDOK);
  EXPECT_EQ(Run(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(1234))), IDOK);
  EXPECT_NE(dialogs().LastDialog(), nullptr);
}

// A window class has to name a procedure; this one adds nothing to the default handling.
LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The owner goes away while the dialog is open. The result is 0, as no button was pressed and
// EndDialog was not called.
TEST_F(DialogBoxTest, DestroyingTheOwnerEndsTheDialog) {
  WNDCLASSA plain{};
  plain.lpfnWndProc = PlainWindowProc;
  plain.hInstance = kInstance;
  plain.lpszClassName = "Owner";
  ASSERT_NE(RegisterClassA(&plain), 0);
  HWND owner = CreateWindowExA(0, "Owner", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, kInstance, nullptr);
  ASSERT_NE(owner, nullptr);
  dialogs().QueueCall([&] { DestroyWindow(owner); });
  dialogs().QueueClick(IDOK);  // never reached
  EXPECT_EQ(Run(owner), 0);
  // The click on OK is still waiting in the script, which shows that the dialog ended before it.
  EXPECT_EQ(dialogs().PendingSteps(), 1u);
  EXPECT_FALSE(dialogs().LastDialog()->open);
}

// Each failure gives -1, which differs from the results of the buttons: an unknown id, a template
// that fails its check, no procedure, and a backend without a display.
TEST_F(DialogBoxTest, FailsWithoutTemplateBackendOrProcedure) {
  EXPECT_EQ(DialogBoxParamA(kInstance, MAKEINTRESOURCEA(999), nullptr, RecordingProc, 0), -1);
  EXPECT_EQ(
      DialogBoxParamA(kInstance, MAKEINTRESOURCEA(kBrokenTemplateId), nullptr, RecordingProc, 0),
      -1);
  EXPECT_EQ(DialogBoxParamA(kInstance, MAKEINTRESOURCEA(kTemplateId), nullptr, nullptr, 0), -1);
  // Stays in force until TearDown, so the case without a display has to come last.
  vx::backend::SetCurrentDialogs(&vx::backend::NoDisplayDialogs());
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("display"), std::string::npos);
  EXPECT_TRUE(record.seen.empty());  // the procedure never ran
  // None of the four attempts got as far as opening a dialog on the headless backend.
  EXPECT_EQ(dialogs().LastDialog(), nullptr);
}

}  // namespace
