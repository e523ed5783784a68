// The program's message queue: posting, peeking, waiting, dispatching and
// sending, with backend input turned into messages as it is looked for.
#include <cstdio>

#include "internal.h"
#include "win32/native.h"

namespace vx::win32 {
namespace {

// Bounds the events one look at the queue converts, so that a script that
// feeds input on every poll cannot keep the program from its other work.
constexpr int kMaxEventsPerLook = 256;

// A wait that is woken this often without a message to show for it is fed
// by a broken script; it ends instead of spinning.
constexpr long kMaxFruitlessWakes = 100000;

bool InRange(UINT message, UINT filterMin, UINT filterMax) {
  if (filterMin == 0 && filterMax == 0) return true;
  return message >= filterMin && message <= filterMax;
}

bool IsSelfOrDescendant(HWND candidate, HWND ancestor) {
  for (int depth = 0; candidate && depth < 64; ++depth) {
    if (candidate == ancestor) return true;
    const Window* w = LookupWindow(candidate);
    if (!w || !(w->style & WS_CHILD)) return false;
    candidate = w->parent;
  }
  return false;
}

bool WindowMatches(HWND messageWindow, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return messageWindow == nullptr;
  return IsSelfOrDescendant(messageWindow, filter);
}

bool TakePosted(LPMSG msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
  auto& queue = State().queue;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (WindowMatches(it->hwnd, filter) && InRange(it->message, filterMin, filterMax)) {
      *msg = *it;
      if (remove) queue.erase(it);
      return true;
    }
  }
  return false;
}

bool TakeGenerated(LPMSG msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
  WindowingState& s = State();
  if (s.quitPosted && InRange(WM_QUIT, filterMin, filterMax)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, MessageTime(), {}};
    if (remove) s.quitPosted = false;
    return true;
  }
  if (!InRange(WM_PAINT, filterMin, filterMax)) return false;
  for (std::uint32_t h : s.windows.Handles()) {
    Window* w = s.windows.Get(h);
    HWND window = MakeHandle<HWND>(h);
    if (w->needsPaint && (w->style & WS_VISIBLE) && WindowMatches(window, filter)) {
      *msg = MSG{window, WM_PAINT, 0, 0, MessageTime(), {}};
      if (remove) w->needsPaint = false;
      return true;
    }
  }
  return false;
}

POINT PointerNow() {
  POINT p{};
  backend::Current().PointerPosition(p.x, p.y);
  return p;
}

}  // namespace

namespace {

// Blocks for the next backend event and turns it into messages; false when
// nothing can ever arrive, or after `wakes` events in a row that gave the
// waiting loop no message (a broken script: the wait ends instead of spinning).
// `caller` names the wait in that complaint.
bool AwaitInput(const char* caller, long wakes) {
  if (wakes == kMaxFruitlessWakes) {
    std::fprintf(stderr, "%s: %ld events in a row gave no message; ending the wait\n", caller,
                 wakes);
  }
  vx::backend::Event event;
  if (wakes >= kMaxFruitlessWakes || !vx::backend::Current().WaitEvent(event, -1)) return false;
  HandleBackendEvent(event);
  return true;
}

}  // namespace

void PumpBackendEvents() {
  backend::Event event;
  for (int i = 0; i < kMaxEventsPerLook && backend::Current().PollEvent(event); ++i) {
    HandleBackendEvent(event);
  }
}

}  // namespace vx::win32

using namespace vx::win32;

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !LookupWindow(window)) return FALSE;
  State().queue.push_back(MSG{window, message, wParam, lParam, MessageTime(), PointerNow()});
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  State().quitPosted = true;
  State().quitCode = exitCode;
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) return FALSE;
  const bool take = (remove & PM_REMOVE) != 0;
  // Posted messages come before input, and input is turned into messages
  // only when it is looked for, one event at a time, so that key states
  // and activation are those of the moment the message is read.
  for (int i = 0; i < kMaxEventsPerLook; ++i) {
    if (TakePosted(msg, window, filterMin, filterMax, take)) return TRUE;
    vx::backend::Event event;
    if (!vx::backend::Current().PollEvent(event)) break;
    HandleBackendEvent(event);
  }
  if (TakePosted(msg, window, filterMin, filterMax, take)) return TRUE;
  return TakeGenerated(msg, window, filterMin, filterMax, take) ? TRUE : FALSE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (window && window != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) &&
      !LookupWindow(window)) {
    return -1;
  }
  for (long wakes = 0;; ++wakes) {
    if (PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE)) {
      return msg->message == WM_QUIT ? 0 : 1;
    }
    if (!AwaitInput("GetMessageA", wakes)) {
      // Nothing can ever arrive (a script that has ended): the loop ends as
      // if the program had been asked to quit.
      *msg = MSG{nullptr, WM_QUIT, 0, 0, MessageTime(), PointerNow()};
      return 0;
    }
  }
}

BOOL WaitMessage() {
  MSG msg;
  for (long wakes = 0;; ++wakes) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
    if (!AwaitInput("WaitMessage", wakes)) {
      // Nothing can ever arrive: as in GetMessageA, the program is asked to quit.
      PostQuitMessage(0);
      return FALSE;
    }
  }
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = ProcedureOf(window);
  return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  WNDPROC proc = ProcedureOf(msg->hwnd);
  if (!proc) return 0;
  if (msg->message == WM_PAINT) {
    if (Window* w = LookupWindow(msg->hwnd)) w->needsPaint = false;
  }
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
