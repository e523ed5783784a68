// A screensaver-shaped program over the headless backend: a polling message
// loop with an accelerator table, frames presented while idle, and a window
// that closes itself on input. It checks the pieces meet as the program
// needs them to: re-entrant close and destroy from inside a dispatched
// message, the activation changes of the tear-down, and the loop's end.
#include <vector>

#include "backend/headless.h"
#include "message_log.h"
#include "win32/native.h"
#include "win32/resources.h"

namespace vx::test {
namespace {

// Shared by the window procedure, which changes it, and by the loop and tests, which read it.
struct Saver {
  HWND window = nullptr;
  // Chooses between polling and waiting in Run.
  bool active = false;
  // Set at the first WM_CLOSE and not cleared again, so messages sent during the tear-down cannot
  // start a second close.
  bool closing = false;
  bool closeOnDeactivation = true;
  int closeRequests = 0;
  // Holds the whole wParam, since its high word tells an accelerator from a menu choice.
  std::vector<WPARAM> commands;
};
// A window procedure gets no fixture pointer, so it reaches the test's state through this.
Saver* saver = nullptr;

LRESULT CALLBACK SaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().Record(window, message, wParam, lParam);
  auto closeRequest = [&] {
    // SendMessageA runs the close before it returns, so the window may be gone when the outer
    // message goes on to DefWindowProcA.
    if (!saver->closing) SendMessageA(window, WM_CLOSE, 0, 0);
  };
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
    case WM_SIZE:
      saver->active = wParam != SIZE_MINIMIZED && wParam != SIZE_MAXHIDE;
      break;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      if (wParam == 0 && saver->closeOnDeactivation) closeRequest();
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
      closeRequest();
      break;
    case WM_COMMAND:
      saver->commands.push_back(wParam);
      break;
    case WM_CLOSE:
      if (saver->closing) return 0;
      ++saver->closeRequests;
      // Must come before DestroyWindow, which sends activation changes and WM_DESTROY back into
      // this procedure.
      saver->closing = true;
      saver->active = false;
      // The menu is looked up through the window, so this has to precede DestroyWindow.
      DestroyMenu(GetMenu(window));
      DestroyWindow(window);
      // WM_DESTROY has already asked to quit by now; both requests carry code 0, so Run returns 0
      // either way.
      PostQuitMessage(0);
      // Returning here keeps WM_CLOSE from DefWindowProcA, which would destroy the window itself.
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

const win32::MenuItemResource kItems[] = {{"Go/stop", 40004}, {"E&xit\tESC", 40006}};
const win32::PopupResource kPopups[] = {{"&File", kItems}};
const win32::MenuResource kMenus[] = {{141, kPopups}};
// Escape sends the same command, 40006, as the Exit menu item.
const ACCEL kAccelerators[] = {{FVIRTKEY, VK_ESCAPE, 40006}};
const win32::AcceleratorResource kTables[] = {{113, kAccelerators}};

class SaverLoop : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    table.menus = kMenus;
    table.accelerators = kTables;
    win32::RegisterResources(instance, &table);
    // Has to be set before the window is created, because CreateWindowExA already calls SaverProc.
    saver = &state;
    WNDCLASSA wc{};
    wc.lpfnWndProc = SaverProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "D3D Window";
    RegisterClassA(&wc);
    RECT r;
    SetRect(&r, 0, 0, 20, 20);
    // Grows the 20 by 20 client area to a window size with room for a menu bar. The left and top
    // edges may turn negative, hence the differences below.
    AdjustWindowRect(&r, WS_POPUP, TRUE);
    state.window =
        CreateWindowExA(0, "D3D Window", "Mirror", WS_POPUP, 0, 0, r.right - r.left,
                        r.bottom - r.top, nullptr, LoadMenuA(instance, "#141"), instance, nullptr);
    SetWindowPos(state.window, HWND_NOTOPMOST, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW);
    SetWindowLongA(state.window, GWL_STYLE, static_cast<LONG>(0x90080000u));
    native = win32::NativeWindowOf(state.window);
  }

  void TearDown() override {
    win32::RegisterResources(instance, nullptr);
    saver = nullptr;
    WindowTest::TearDown();
  }

  // The loop of the program: polls while active, waits otherwise, renders
  // a frame whenever the queue is empty.
  WPARAM Run() {
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(113));
    MSG msg{};
    // Looks without removing, so the first message is still there for the loop. With an empty
    // queue the zeroed `msg` keeps the loop condition true.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::uint32_t frame[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    while (msg.message != WM_QUIT) {
      // A close clears `active`, so the next turn takes WM_QUIT through GetMessageA. That returns
      // 0, no frame is drawn, and the loop condition ends the run.
      BOOL got = state.active ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)
                              : GetMessageA(&msg, nullptr, 0, 0);
      if (got) {
        // A matched key is sent to the window as WM_COMMAND and must not be dispatched as well, or
        // its key-down would close the saver.
        if (!TranslateAcceleratorA(state.window, accelerators, &msg)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      } else if (state.active) {
        // Two pixels of 4 bytes each make the row pitch of 8.
        backend::Current().PresentFrame(native, frame, 2, 2, 8, true);
      }
    }
    return msg.wParam;
  }

  void Key(backend::EventType type, UINT key) {
    backend::Event e;
    e.type = type;
    e.window = native;
    e.virtualKey = key;
    backend::Headless().QueueEvent(e);
  }

  HMODULE instance = reinterpret_cast<HMODULE>(0x400000);
  win32::ResourceTable table;
  Saver state;
  backend::NativeWindow native = 0;
};

TEST_F(SaverLoop, EscapeIsConsumedAndItsReleaseClosesOnce) {
  backend::Headless().SetPresentHook([this](backend::NativeWindow) {
    // Testing for exactly 3 queues the keys once, even if more frames follow.
    if (backend::Headless().Window(native)->frame.count == 3) {
      Key(backend::EventType::KeyDown, VK_ESCAPE);
      Key(backend::EventType::KeyUp, VK_ESCAPE);
    }
  });
  EXPECT_EQ(Run(), 0u);
  // The high word 1 marks an accelerator: 65536 + 40006 = 105542. A menu choice would have 0
  // there.
  EXPECT_EQ(state.commands, std::vector<WPARAM>{MAKEWPARAM(40006, 1)});
  // The key-down became a command, so the release makes the one request; later deactivations find
  // `closing` set.
  EXPECT_EQ(state.closeRequests, 1);
  EXPECT_FALSE(IsWindow(state.window));
  EXPECT_TRUE(backend::Headless().Windows().empty());
  EXPECT_EQ(backend::Headless().StarvedWaits(), 0u);
  EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);
  // The tear-down's own activation changes came after the close and asked nothing more.
  bool destroyed = false;
  for (const Received& m : Log().Messages()) {
    if (m.message == WM_KEYDOWN) ADD_FAILURE() << "the accelerator let Escape's key-down through";
    if (m.message == WM_DESTROY) destroyed = true;
  }
  EXPECT_TRUE(destroyed);
}

TEST_F(SaverLoop, MinimisedLoopWaitsAndWakesOnRestore) {
  // Otherwise a deactivation that comes with minimising could close the window before it is
  // restored.
  state.closeOnDeactivation = false;
  int frames = 0;
  // Frame 2 minimises, the wait restores, and frames 3 and 4 follow; the button press after frame
  // 4 closes the window.
  backend::Headless().SetPresentHook([&](backend::NativeWindow) {
    ++frames;
    backend::Event e;
    e.window = native;
    if (frames == 2) {
      e.type = backend::EventType::Minimized;
      backend::Headless().QueueEvent(e);
    } else if (frames == 4) {
      e.type = backend::EventType::ButtonDown;
      backend::Headless().QueueEvent(e);
    }
  });
  int waits = 0;
  backend::Headless().SetIdleHook([&](bool waiting) {
    if (!waiting) return true;
    EXPECT_FALSE(state.active);  // only the minimised loop waits
    ++waits;
    backend::Event e;
    e.type = backend::EventType::Restored;
    e.window = native;
    backend::Headless().QueueEvent(e);
    return true;
  });
  EXPECT_EQ(Run(), 0u);
  // The loop also waits after the close, but WM_QUIT is pending by then, so the idle hook is not
  // needed again.
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(state.closeRequests, 1);
  EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);
}

}  // namespace
}  // namespace vx::test
