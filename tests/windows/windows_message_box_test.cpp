// Message boxes through the headless backend: scripted answers, the record
// of every box, and messages handled while a box is up.
#include "backend/headless.h"
#include "message_log.h"
#include "win32/messagebox.h"

namespace vx::test {
namespace {

using MessageBox = WindowTest;

TEST_F(MessageBox, AnswersComeFromTheScriptAndEveryBoxIsRecorded) {
  auto& headless = backend::Headless();
  headless.QueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "Install Pellow Screensaver ?    ", "Install",
                        MB_OKCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  // Without a scripted answer the box takes its first button.
  EXPECT_EQ(MessageBoxA(nullptr, "Write error", "Install", MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Overwrite?", "Install", MB_YESNO | MB_ICONWARNING), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);
  ASSERT_EQ(headless.MessageBoxes().size(), 4u);
  EXPECT_EQ(headless.MessageBoxes()[0].text, "Install Pellow Screensaver ?    ");
  EXPECT_EQ(headless.MessageBoxes()[0].caption, "Install");
  EXPECT_EQ(headless.MessageBoxes()[0].style, 0x21u);
  EXPECT_EQ(headless.MessageBoxes()[0].answer, IDCANCEL);
  EXPECT_EQ(headless.MessageBoxes()[2].style, 0x34u);
  EXPECT_EQ(headless.MessageBoxes()[3].caption, "Error");
  EXPECT_EQ(headless.UnscriptedBoxes(), 3u);
  // An owner that is no window shows nothing.
  EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(0x1234), "x", "y", MB_OK), 0);
  EXPECT_EQ(headless.MessageBoxes().size(), 4u);
}

TEST_F(MessageBox, WindowKeepsReceivingMessagesWhileTheBoxIsUp) {
  HWND window = CreateTestWindow(WS_POPUP | WS_VISIBLE);
  Log().Clear();
  std::vector<std::string> order;
  SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT&) {
    if (m == WM_CLOSE) order.push_back("close during box");
    return false;
  });
  backend::Headless().SetMessageBoxHook([&](const backend::MessageBoxRecord& box) {
    order.push_back("box: " + box.text);
    SendMessageA(window, WM_CLOSE, 0, 0);  // as the box's own loop would deliver it
  });
  MessageBoxA(nullptr, "Not enough memory.", "D3D8 Application", MB_ICONERROR);
  order.push_back("box returned");
  EXPECT_EQ(order, (std::vector<std::string>{"box: Not enough memory.", "close during box",
                                             "box returned"}));
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace vx::test
