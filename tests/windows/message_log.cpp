// The message recorder of the window tests.
#include "message_log.h"

#include <cstdio>
#include <sstream>

namespace vx::test {
namespace {

// Records the messages that reach the test window procedure in one shared log, then lets a test's
// handler or the default processing answer them. DispatchWaiting notes which queued message it is
// delivering, and LoggingProc counts how deeply it is nested; Record combines the two to tell
// posted messages from sent ones. WindowTest resets the log, the handler and the windowing state
// around each test. The state is plain global data without locking, so it is meant for one thread.
Handler handler;
// Number of LoggingProc calls now running: 1 for the outermost, more when handling one message
// sends another.
int depth = 0;
// Points to the local message of DispatchWaiting, so it is set only while that message is being
// dispatched.
const MSG* dispatching = nullptr;

std::string Describe(UINT message, bool posted, WPARAM w, LPARAM l) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%s %-20s w=0x%llx l=0x%llx", posted ? "posted" : "sent  ",
                MessageName(message).c_str(), static_cast<unsigned long long>(w),
                static_cast<unsigned long long>(l));
  return buffer;
}

}  // namespace

std::string MessageName(UINT message) {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_SETTEXT, "WM_SETTEXT"},
      {WM_GETTEXT, "WM_GETTEXT"},
      {WM_PAINT, "WM_PAINT"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_QUIT, "WM_QUIT"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
      {WM_SETCURSOR, "WM_SETCURSOR"},
      {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
      {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
      {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
      {WM_STYLECHANGING, "WM_STYLECHANGING"},
      {WM_STYLECHANGED, "WM_STYLECHANGED"},
      {WM_NCCREATE, "WM_NCCREATE"},
      {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
      {WM_NCHITTEST, "WM_NCHITTEST"},
      {WM_NCACTIVATE, "WM_NCACTIVATE"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
      {WM_SYSKEYUP, "WM_SYSKEYUP"},
      {WM_SYSCHAR, "WM_SYSCHAR"},
      {WM_COMMAND, "WM_COMMAND"},
      {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
      {WM_INITMENU, "WM_INITMENU"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
      {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
      {WM_MBUTTONUP, "WM_MBUTTONUP"},
      {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"},
      {WM_EXITMENULOOP, "WM_EXITMENULOOP"},
      {WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"},
      {WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"},
  };
  auto it = names.find(message);
  if (it != names.end()) return it->second;
  char buffer[16];
  // A message without an entry is shown by number, with at least four digits: 0x400 prints as
  // 0x0400.
  std::snprintf(buffer, sizeof buffer, "0x%04x", message);
  return buffer;
}

MessageLog::MessageLog() {
  Ignore(WM_GETTEXT);
}

void MessageLog::Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Looking up a message for the first time adds an entry with false, so unknown messages are
  // recorded.
  if (ignored_[message]) return;
  // A message counts as posted when it is the outermost call and matches the dispatched one in all
  // four fields. A WM_CLOSE sent while a posted WM_SYSCOMMAND is handled has depth 2 and counts as
  // sent. A test that calls DispatchMessageA in its own loop leaves `dispatching` null, so its
  // messages also count as sent.
  bool posted = depth == 1 && dispatching && dispatching->hwnd == window &&
                dispatching->message == message && dispatching->wParam == wParam &&
                dispatching->lParam == lParam;
  received_.push_back({window, message, wParam, lParam, posted});
}

std::string MessageLog::Compare(const std::vector<Expected>& expected, std::size_t from) const {
  // A start beyond the end is cut back to the end and gives an empty sequence.
  std::vector<vx::test::Received> actual(received_.begin() + std::min(from, received_.size()),
                                         received_.end());
  // Different lengths skip the loop, which keeps expected[i] within range.
  bool same = actual.size() == expected.size();
  for (std::size_t i = 0; same && i < actual.size(); ++i) {
    const Expected& e = expected[i];
    const vx::test::Received& a = actual[i];
    // Without kPosted the way of delivery is not compared, so such an entry also accepts a posted
    // message, although the printout labels it as sent.
    same = a.message == e.message && (!(e.check & kWParam) || a.wParam == e.wParam) &&
           (!(e.check & kLParam) || a.lParam == e.lParam) && (!(e.check & kPosted) || a.posted);
  }
  if (same) return "";
  std::ostringstream out;
  out << "expected:\n";
  for (const Expected& e : expected) {
    out << "  " << Describe(e.message, e.check & kPosted, e.wParam, e.lParam)
        << ((e.check & kWParam) ? "" : " (any w)") << ((e.check & kLParam) ? "" : " (any l)")
        << "\n";
  }
  out << "received:\n";
  for (const vx::test::Received& a : actual) {
    out << "  " << Describe(a.message, a.posted, a.wParam, a.lParam) << "\n";
  }
  return out.str();
}

MessageLog& Log() {
  static MessageLog log;
  return log;
}

void SetHandler(Handler h) {
  handler = std::move(h);
}

LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++depth;
  // Recording comes before the handler, so messages a test handles itself appear in the log too,
  // and ahead of those sent while handling them.
  Log().Record(window, message, wParam, lParam);
  LRESULT result = 0;
  bool handled = handler && handler(window, message, wParam, lParam, result);
  // The default processing replaces whatever a handler stored in `result` before returning false.
  if (!handled) result = DefWindowProcA(window, message, wParam, lParam);
  --depth;
  return result;
}

void RegisterTestClass(HCURSOR cursor) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = LoggingProc;
  wc.hCursor = cursor;
  wc.lpszClassName = "Test Window";
  RegisterClassA(&wc);
}

HWND CreateTestWindow(DWORD style, int x, int y, int width, int height, HMENU menu) {
  return CreateWindowExA(0, "Test Window", "test", style, x, y, width, height, nullptr, menu,
                         nullptr, nullptr);
}

void WindowTest::SetUp() {
  win32::testing::ResetWindowing();
  SetHandler(nullptr);
  // A new log drops anything recorded during the reset and restores the default choice of ignored
  // messages.
  Log() = MessageLog();
  RegisterTestClass();
}

void WindowTest::TearDown() {
  // A handler may refer to local variables of the test body, which are gone by now, so it is
  // removed before the reset.
  SetHandler(nullptr);
  win32::testing::ResetWindowing();
}

int DispatchWaiting() {
  int count = 0;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is taken from the queue but is neither dispatched nor counted.
    if (msg.message == WM_QUIT) break;
    ++count;
    // This may queue a WM_CHAR for a key press. The loop picks it up later, and it adds to the
    // count.
    TranslateMessage(&msg);
    dispatching = &msg;
    DispatchMessageA(&msg);
    dispatching = nullptr;
  }
  return count;
}

}  // namespace vx::test
