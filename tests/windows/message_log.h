// Records the messages a test window receives, so that a test can compare
// the whole sequence an action produced with a table of expected messages.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win32/window_testing.h"
#include "win32/windows.h"

namespace vx::test {

enum Check : unsigned {
  kMessage = 0,  // the message only
  kWParam = 1,   // and its wParam
  kLParam = 2,   // and its lParam
  kPosted = 4,   // it came through the queue (DispatchMessageA), not sent
  kBoth = kWParam | kLParam,
};

struct Expected {
  UINT message;
  unsigned check = kMessage;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool posted;
};

// The name of a message, for readable failures.
std::string MessageName(UINT message);

class MessageLog {
 public:
  // Messages that would flood a table are left out unless asked for.
  MessageLog();
  void Clear() { received_.clear(); }
  const std::vector<vx::test::Received>& Messages() const { return received_; }
  void Ignore(UINT message) { ignored_[message] = true; }
  void Keep(UINT message) { ignored_[message] = false; }

  // Every message after the position `from`, compared with `expected`;
  // returns "" when they agree, or both sequences side by side.
  std::string Compare(const std::vector<Expected>& expected, std::size_t from = 0) const;

  void Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  std::vector<vx::test::Received> received_;
  std::map<UINT, bool> ignored_;
};

// The log every test window writes to, and a hook a test may set to handle
// a message itself (return true with the result in `result`).
MessageLog& Log();
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT& result)>;
void SetHandler(Handler handler);

// The procedure of the test class: records, runs the handler, else the
// default processing.
LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the class "Test Window" with LoggingProc and the given cursor.
void RegisterTestClass(HCURSOR cursor = nullptr);
HWND CreateTestWindow(DWORD style, int x = 0, int y = 0, int width = 100, int height = 80,
                      HMENU menu = nullptr);

// Each test starts from a clean windowing state with the test class
// registered, and leaves one behind.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Takes every waiting message and dispatches it; returns how many.
int DispatchWaiting();

}  // namespace vx::test
