// The running screensaver on the headless backend: start-up into full
// screen, frames while the queue is empty, the close triggers and what does
// not close, the password check, a lost device, and a clean end.
#include "saver_fixture.h"

// Called by the stand-in password module while its prompt is "up".
extern "C" __attribute__((visibility("default"))) int VxPasswordPrompt(void* window) {
  // The password module finds this function by name through dlsym, so it must keep its C linkage,
  // default visibility and signature. If the lookup failed, the module would answer 1 itself and a
  // test's refusal would never be heard. PasswordPrompt hands out one static by reference, so what
  // a test assigns there is what runs here.
  auto& prompt = vx::fake::PasswordPrompt();
  return prompt ? prompt(static_cast<HWND>(window)) : 1;
}

namespace vx::fake {
namespace {

using Hooks = std::vector<std::string>;

TEST_F(SaverTest, StartOpensAWindowedDeviceThenGoesFullScreenAtTheDesktopMode) {
  app->useDepthBuffer = 1;
  ASSERT_EQ(app->Start(Instance()), S_OK);
  // The second release and restore pair surrounds the Reset into full screen, since Direct3D 8
  // resets a device only after its volatile resources are let go. CreateDeviceResources appears
  // once because the same device object survives the switch.
  EXPECT_EQ(app->hooks, (Hooks{"SetupScene", "CreateDeviceResources", "RestoreDeviceResources",
                               "ReleaseVolatileResources", "RestoreDeviceResources"}));
  ASSERT_EQ(script.device.createParams.size(), 1u);
  const D3DPRESENT_PARAMETERS& created = script.device.createParams[0];
  EXPECT_TRUE(created.Windowed);
  EXPECT_EQ(created.BackBufferWidth, 20u);  // the small client area
  EXPECT_EQ(created.BackBufferHeight, 20u);
  EXPECT_EQ(created.hDeviceWindow, app->window);
  ASSERT_EQ(script.device.resetParams.size(), 1u);
  const D3DPRESENT_PARAMETERS& full = script.device.resetParams[0];
  EXPECT_FALSE(full.Windowed);
  EXPECT_EQ(full.BackBufferWidth, 1280u);
  EXPECT_EQ(full.BackBufferHeight, 720u);
  EXPECT_EQ(full.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(full.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_TRUE(full.EnableAutoDepthStencil);
  EXPECT_EQ(full.BackBufferCount, 1u);
  EXPECT_EQ(full.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(app->backBufferDesc.Width, 1280u);

  EXPECT_FALSE(app->windowed);
  const AdapterEntry& adapter = app->adapters[app->currentAdapter];
  EXPECT_FALSE(adapter.devices[adapter.currentDevice].windowed);
  EXPECT_TRUE(app->ready);
  EXPECT_TRUE(app->active);
  // The whole style word is compared, so one extra or missing bit fails. The cast makes the signed
  // result unsigned, as the top bit is set.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(app->window, GWL_STYLE)), 0x90080000u);
  EXPECT_TRUE(IsWindowVisible(app->window));
  EXPECT_TRUE(win32::testing::GetScreensaverState().screenSaverRunning);
  // Exact equality holds because the virtual clock stands still unless the idle hook or a test
  // moves it.
  EXPECT_EQ(AppTimer(TimerCommand::AppTime), 0.0f);  // application time starts here
  EXPECT_EQ(script.device.calls.back(), "ShowCursor(FALSE)");

  // The class and the window carry the program's resources.
  char text[32] = {};
  HMENU file = GetSubMenu(GetMenu(app->window), 0);
  ASSERT_NE(file, nullptr);
  // Six items make position 5 the last one. GetMenuItemID looks up by position, while
  // GetMenuStringA below looks up by command.
  EXPECT_EQ(GetMenuItemCount(file), 6);
  EXPECT_EQ(GetMenuItemID(file, 5), CommandExit);
  GetMenuStringA(file, CommandExit, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "E&xit\tESC");
  EXPECT_NE(GetClassLongA(app->window, GCL_HICON), 0u);
  char title[64] = {};
  GetWindowTextA(app->window, title, sizeof title);
  EXPECT_STREQ(title, "D3D8 Application");
}

TEST_F(SaverTest, FramesAreRenderedWhileTheQueueIsEmptyAndAKeyEndsTheRun) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  // The key is queued inside DrawFrame of frame 30. That frame is still presented, and the loop
  // takes the key before it would draw a 31st, so both counts are exactly 30.
  AtFrame(30, [&] { QueueInput(backend::EventType::KeyDown, VK_SPACE); });
  const int exitCode = app->RunMessageLoop();
  EXPECT_EQ(app->frames, 30);
  EXPECT_EQ(script.device.presents, 30);
  // Each look at the empty queue moves the clock one step; after the first
  // frame (which also sees the looks before the loop) each frame is one step.
  ASSERT_EQ(app->elapsed.size(), 30u);
  EXPECT_GE(app->elapsed[0], 0.016f);
  // The fixture's idle hook adds 16,000,000 ns per look, which is 0.016 s; the tolerance covers
  // only float rounding.
  for (std::size_t i = 1; i < app->elapsed.size(); ++i) {
    EXPECT_NEAR(app->elapsed[i], 0.016f, 1e-6f) << "frame " << i + 1;
  }
  // The first release and restore pair belongs to the switch to full screen. The last three hooks
  // are the close, which undoes restore, create and setup in reverse order.
  EXPECT_EQ(app->LifecycleHooks(),
            (Hooks{"SetupScene", "CreateDeviceResources", "RestoreDeviceResources",
                   "ReleaseVolatileResources", "RestoreDeviceResources", "ReleaseVolatileResources",
                   "DestroyDeviceResources", "TeardownScene"}));
  ExpectClosedCleanly(exitCode);
}

// One way to ask for the close. The action runs inside a frame and only queues or posts, so
// nothing reaches the window until the loop takes over again.
struct Trigger {
  const char* name;
  std::function<void(SaverTest&, HWND)> fire;
  UINT message;  // what the trigger reaches the window as
};

// The parameter is an index into the table of TriggerAt, not a Trigger.
class CloseTriggerTest : public SaverTest, public ::testing::WithParamInterface<int> {};

const Trigger& TriggerAt(int i) {
  // Built on the first call and kept, so the returned reference stays valid for the whole run.
  // Rows that queue an event also cover its translation into a window message; rows that post one
  // test only the window's answer to it. Lost focus is expected to close already at WM_NCACTIVATE.
  static const std::vector<Trigger> triggers = {
      {"key down", [](SaverTest& t, HWND) { t.QueueInput(backend::EventType::KeyDown, 'A'); },
       WM_KEYDOWN},
      {"key up", [](SaverTest&, HWND w) { PostMessageA(w, WM_KEYUP, 'A', 0xC0000001); }, WM_KEYUP},
      {"left button",
       [](SaverTest& t, HWND) {
         t.QueueInput(backend::EventType::ButtonDown, 0, backend::MouseButton::Left);
       },
       WM_LBUTTONDOWN},
      {"right button",
       [](SaverTest& t, HWND) {
         t.QueueInput(backend::EventType::ButtonDown, 0, backend::MouseButton::Right);
       },
       WM_RBUTTONDOWN},
      {"middle button",
       [](SaverTest& t, HWND) {
         t.QueueInput(backend::EventType::ButtonDown, 0, backend::MouseButton::Middle);
       },
       WM_MBUTTONDOWN},
      {"deactivated window", [](SaverTest&, HWND w) { PostMessageA(w, WM_ACTIVATE, 0, 0); },
       WM_ACTIVATE},
      {"deactivated program", [](SaverTest&, HWND w) { PostMessageA(w, WM_ACTIVATEAPP, 0, 0); },
       WM_ACTIVATEAPP},
      {"inactive frame", [](SaverTest&, HWND w) { PostMessageA(w, WM_NCACTIVATE, 0, 0); },
       WM_NCACTIVATE},
      {"focus lost", [](SaverTest& t, HWND) { t.QueueInput(backend::EventType::FocusLost); },
       WM_NCACTIVATE},
  };
  // An index past the table throws here and does not read beyond it.
  return triggers.at(static_cast<std::size_t>(i));
}

TEST_P(CloseTriggerTest, EachTriggerAsksForTheCloseAndTheRunEnds) {
  const Trigger& trigger = TriggerAt(GetParam());
  SCOPED_TRACE(trigger.name);
  ASSERT_EQ(app->Start(Instance()), S_OK);
  int messagesBefore = 0;
  AtFrame(3, [&] {
    // Start has already sent the window messages, perhaps of the same kind as the trigger. The
    // search therefore begins at the count taken just before firing: with 12 recorded so far, it
    // starts at index 12.
    messagesBefore = static_cast<int>(app->messages.size());
    trigger.fire(*this, app->window);
  });
  const int exitCode = app->RunMessageLoop();
  const int fired = FirstAt(trigger.message, messagesBefore);
  ASSERT_GE(fired, 0);
  // HandleMessage records a message before handling it, so a close sent from within the trigger's
  // handling lands right behind it, for example at 41 when the trigger is at 40. A posted close
  // would wait its turn and could let other messages in between.
  EXPECT_EQ(FirstAt(WM_CLOSE, messagesBefore), fired + 1);  // asked at once, synchronously
  EXPECT_EQ(app->frames, 3);
  ExpectClosedCleanly(exitCode);
}

// Range leaves out its end, so this runs indices 0 to 8 for the nine rows. A row added to the
// table is not tested until the end is raised too.
INSTANTIATE_TEST_SUITE_P(AllTriggers, CloseTriggerTest, ::testing::Range(0, 9));

TEST_F(SaverTest, MovingTheMouseDoesNotClose) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  AtFrame(2, [&] {
    headless().QueueMouseMove(win32::NativeWindowOf(app->window), 40, 50);
    headless().QueueMouseMove(win32::NativeWindowOf(app->window), 400, 300);
  });
  AtFrame(10, [&] {
    // This shows that the moves did arrive; without it, the missing WM_CLOSE would prove nothing.
    EXPECT_TRUE(Handled(WM_MOUSEMOVE));
    EXPECT_FALSE(Handled(WM_CLOSE));
    QueueInput(backend::EventType::KeyDown, VK_RETURN);
  });
  ExpectClosedCleanly(app->RunMessageLoop());
  EXPECT_GE(app->frames, 10);
}

TEST_F(SaverTest, EscapeIsTakenByTheAcceleratorsAndClosesAtItsRelease) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  AtFrame(2, [&] { QueueInput(backend::EventType::KeyDown, VK_ESCAPE); });
  AtFrame(6, [&] {
    // The accelerator swallows the key press, so the window sees a command and no key that would
    // close it. The release is not translated and arrives as an ordinary WM_KEYUP, which does
    // close.
    EXPECT_FALSE(Handled(WM_KEYDOWN));  // became the menu's Exit command
    EXPECT_TRUE(Handled(WM_COMMAND));
    EXPECT_FALSE(Handled(WM_CLOSE));
    QueueInput(backend::EventType::KeyUp, VK_ESCAPE);
  });
  const int exitCode = app->RunMessageLoop();
  EXPECT_EQ(FirstAt(WM_CLOSE), FirstAt(WM_KEYUP) + 1);
  EXPECT_EQ(app->frames, 6);
  ExpectClosedCleanly(exitCode);
}

TEST_F(SaverTest, TheSystemsCloseAndScreenSaveCommandsAreSwallowed) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  const HWND w = app->window;
  // The default procedure would turn SC_CLOSE into WM_CLOSE and so end the run. The window
  // procedure has to answer these commands itself and not pass them on.
  EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
  EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
  EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 0), 1);  // Alt alone, full screen
  EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_MOVE, 0), 1);
  AtFrame(2, [&] {
    QueueInput(backend::EventType::CloseRequested);  // the desktop's close: Alt+F4
    PostMessageA(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
  });
  AtFrame(8, [&] {
    EXPECT_TRUE(Handled(WM_SYSCOMMAND));
    EXPECT_FALSE(Handled(WM_CLOSE));
    EXPECT_TRUE(IsWindow(w));
    QueueInput(backend::EventType::KeyDown, 'Q');
  });
  ExpectClosedCleanly(app->RunMessageLoop());
}

TEST_F(SaverTest, TheWindowProcedureRows) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  const HWND w = app->window;
  EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, 0), HTCLIENT);
  // A nonzero answer tells the system that the cursor is set, so the class cursor is not put back.
  EXPECT_EQ(SendMessageA(w, WM_SETCURSOR, 0, 0), 1);
  EXPECT_EQ(GetCursor(), nullptr);  // the system cursor is hidden over the window
  EXPECT_EQ(SendMessageA(w, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), TRUE);
  EXPECT_EQ(SendMessageA(w, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), TRUE);
  // The structure starts zeroed, so the 100s below can only come from the window procedure.
  MINMAXINFO limits{};
  SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMinTrackSize.x, 100);
  EXPECT_EQ(limits.ptMinTrackSize.y, 100);

  SendMessageA(w, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_FALSE(app->active);
  SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1280, 720));
  EXPECT_TRUE(app->active);

  SendMessageA(w, WM_ENTERMENULOOP, 0, 0);
  EXPECT_FALSE(app->ready);
  EXPECT_EQ(PauseCount, 1u);
  SendMessageA(w, WM_EXITMENULOOP, 0, 0);
  EXPECT_TRUE(app->ready);
  EXPECT_EQ(PauseCount, 0u);

  const float before = AppTimer(TimerCommand::AppTime);
  SendMessageA(w, WM_ENTERSIZEMOVE, 0, 0);
  // Five seconds pass during the sizing. The time must read the same both now and after the
  // resume, so the paused span is dropped and not added later.
  win32::testing::AdvanceVirtualNanoseconds(5'000'000'000ull);
  EXPECT_EQ(AppTimer(TimerCommand::AppTime), before);
  SendMessageA(w, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(AppTimer(TimerCommand::AppTime), before);
}

TEST_F(SaverTest, NestedPausesStopTheTimerOnceAndAStrayResumeChangesNothing) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  win32::testing::AdvanceVirtualNanoseconds(FrameNs);
  // The pause count goes 1, 2, 1, 0 through the four calls that follow from here, and only the
  // last makes the program ready again. Application time freezes at 0.016 s although the clock
  // moves another 16 ms.
  app->SetPaused(TRUE);
  const float frozen = AppTimer(TimerCommand::AppTime);
  win32::testing::AdvanceVirtualNanoseconds(FrameNs);
  app->SetPaused(TRUE);
  app->SetPaused(FALSE);
  EXPECT_FALSE(app->ready);
  EXPECT_EQ(AppTimer(TimerCommand::AppTime), frozen);
  app->SetPaused(FALSE);
  EXPECT_TRUE(app->ready);
  EXPECT_EQ(AppTimer(TimerCommand::AppTime), frozen);
  // One resume too many (an end-of-menu message without a beginning).
  app->SetPaused(FALSE);
  // The count must stop at zero; below it, the next pause and resume would be out of step. Time
  // then runs on from 0.016 s to 0.032 s.
  EXPECT_EQ(PauseCount, 0u);
  EXPECT_TRUE(app->ready);
  win32::testing::AdvanceVirtualNanoseconds(FrameNs);
  EXPECT_FLOAT_EQ(AppTimer(TimerCommand::AppTime), frozen + 0.016f);
}

TEST_F(SaverTest, WhilePausedTheLoopWaitsForMessagesInsteadOfPolling) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  app->SetPaused(TRUE);
  int polls = 0, waits = 0;
  // This replaces the fixture's hook, so the clock no longer moves and the limit of 20000 looks is
  // gone. The poll limit here takes over as the guard against a hang, and exit code 99 would tell
  // it apart from a normal end.
  headless().SetIdleHook([&](bool waiting) {
    if (!waiting) {
      if (++polls == 1000) PostQuitMessage(99);  // a spinning loop
      return true;
    }
    // The first wait gets a posted message, the second ends the run.
    if (++waits == 1) PostMessageA(app->window, WM_NULL, 0, 0);
    return waits == 1;
  });
  EXPECT_EQ(app->RunMessageLoop(), 0);
  EXPECT_EQ(waits, 2);
  // A few polls are allowed, because the loop may look at the queue around each wait.
  EXPECT_LT(polls, 10);
  EXPECT_EQ(app->frames, 0);
  app->SetPaused(FALSE);
}

TEST_F(SaverTest, ARefusedPasswordResumesWithoutAJumpAndIgnoresCloseRequestsMeanwhile) {
  win32::testing::SetWindows95Family(true);
  ASSERT_EQ(app->Start(Instance()), S_OK);
  int prompts = 0;
  // The prompt runs inside the handling of WM_CLOSE, with the loop waiting for its answer. It
  // captures locals by reference, so it must not outlive this test; TearDown clears it.
  PasswordPrompt() = [&](HWND window) {
    ++prompts;
    EXPECT_EQ(window, app->window);
    EXPECT_FALSE(app->ready);
    EXPECT_EQ(PauseCount, 1u);
    EXPECT_TRUE(script.device.cursorShown);  // the device cursor shows during the check
    // The close that opened the prompt is already recorded. The first prompt thus counts 1 and
    // expects 2 after its own WM_CLOSE; the second counts 3 and expects 4.
    const std::size_t closes = std::count(app->messages.begin(), app->messages.end(), WM_CLOSE);
    // While the prompt is up: a minute passes, and keys, buttons, activation
    // changes and close requests arrive from all sides.
    win32::testing::AdvanceVirtualNanoseconds(60'000'000'000ull);
    SendMessageA(window, WM_KEYDOWN, 'A', 0);
    SendMessageA(window, WM_LBUTTONDOWN, 0, 0);
    SendMessageA(window, WM_ACTIVATEAPP, 0, 0);
    // A close that opened another prompt from here would also push the number of prompts beyond
    // the two expected at the end.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(std::count(app->messages.begin(), app->messages.end(), WM_CLOSE),
              static_cast<std::ptrdiff_t>(closes + 1));  // only the one sent here
    EXPECT_TRUE(IsWindow(window));
    // The first answer, 0, refuses and the run goes on; the second, 1, lets the close through.
    return prompts == 1 ? 0 : 1;
  };
  int framesAtRefusal = 0;
  AtFrame(4, [&] { QueueInput(backend::EventType::KeyDown, 'A'); });
  AtFrame(5, [&] {
    framesAtRefusal = app->frames;
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(app->ready);
    EXPECT_FALSE(script.device.cursorShown);  // hidden again
    EXPECT_EQ(PauseCount, 0u);
  });
  AtFrame(9, [&] { QueueInput(backend::EventType::ButtonDown); });
  const int exitCode = app->RunMessageLoop();
  EXPECT_EQ(prompts, 2);
  // DrawFrame raises the count before calling the hook, so frame 5 reads 5. A value of 0 would
  // mean that the checks in that hook never ran.
  EXPECT_EQ(framesAtRefusal, 5);
  EXPECT_EQ(app->frames, 9);
  // The minute of the prompt never reaches the animation.
  for (float e : app->elapsed) EXPECT_LT(e, 0.05f);
  ExpectClosedCleanly(exitCode);
}

TEST_F(SaverTest, WithoutAPasswordServiceTheFirstKeyCloses) {
  win32::testing::SetWindows95Family(false);  // the NT family asks nothing
  ASSERT_EQ(app->Start(Instance()), S_OK);
  bool asked = false;
  PasswordPrompt() = [&](HWND) {
    asked = true;
    // A refusal makes a wrongly asked prompt show twice: the flag is set, and the run does not end
    // with code 0 at this key.
    return 0;
  };
  AtFrame(2, [&] { QueueInput(backend::EventType::KeyDown, 'A'); });
  ExpectClosedCleanly(app->RunMessageLoop());
  EXPECT_FALSE(asked);
}

TEST_F(SaverTest, ALostDeviceDrawsNothingAndIsResetWhenItCanBe) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  AtFrame(3, [&] {
    // Each pass takes one answer from the front: three passes find the device lost, the fourth may
    // reset it, and the empty queue then answers D3D_OK.
    script.device.cooperativeLevels = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICELOST,
                                       D3DERR_DEVICENOTRESET};
    app->hooks.clear();
  });
  AtFrame(4, [&] {
    // Frame 3 was recorded before the list was cleared, so what stands here is the recovery and
    // frame 4 alone. The lost passes did not even advance the scene.
    EXPECT_EQ(app->hooks, (Hooks{"ReleaseVolatileResources", "RestoreDeviceResources",
                                 "AdvanceFrame", "DrawFrame"}));
    // Frame 4 is still being drawn, so only frames 1 to 3 have been presented. The two resets are
    // the switch to full screen and the recovery.
    EXPECT_EQ(script.device.presents, 3);  // the lost passes presented nothing
    EXPECT_EQ(script.device.resetParams.size(), 2u);
    QueueInput(backend::EventType::KeyDown, 'A');
  });
  ExpectClosedCleanly(app->RunMessageLoop());
  EXPECT_EQ(app->Count("DestroyDeviceResources"), 1);  // only at the close
}

TEST_F(SaverTest, AReferenceFallBackThatCannotWindowOpensFullScreenWithTheDeviceCursor) {
  script.adapters[0].hal.createResult = D3DERR_NOTAVAILABLE;
  script.adapters[0].ref.caps.Caps2 = 0;  // the reference device renders full screen only
  app->showCursorWhenFullscreen = 1;
  ASSERT_EQ(app->Start(Instance()), S_OK);
  // The failed attempt is recorded as well, which is why the reference device's parameters are at
  // index 1.
  ASSERT_EQ(script.device.createTypes, (std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL, D3DDEVTYPE_REF}));
  const D3DPRESENT_PARAMETERS& second = script.device.createParams[1];
  EXPECT_FALSE(second.Windowed);
  EXPECT_EQ(second.BackBufferWidth, 640u);  // the reference device's default mode
  EXPECT_EQ(second.BackBufferFormat, D3DFMT_R5G6B5);
  // The class cursor (the arrow) became the device cursor, shown at once.
  EXPECT_EQ(script.device.cursorWidth, 32u);
  EXPECT_EQ(script.device.cursorPixels.at(0), 0xFF000000u);
  // The whole list is searched because the later switch hides the cursor again, so neither the
  // last call nor the final state shows that it was visible.
  const auto shown =
      std::find(script.device.calls.begin(), script.device.calls.end(), "ShowCursor(TRUE)");
  EXPECT_NE(shown, script.device.calls.end());
  // Then the same switch to the desktop's mode as always, with the cursor hidden.
  EXPECT_EQ(script.device.resetParams.at(0).BackBufferWidth, 1280u);
  EXPECT_FALSE(script.device.cursorShown);
  AtFrame(2, [&] { QueueInput(backend::EventType::KeyDown, 'A'); });
  ExpectClosedCleanly(app->RunMessageLoop());
}

TEST_F(SaverTest, AFailingFrameAsksForTheClose) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  // Results are taken one per call, so the third DrawFrame fails. The scene counts that frame all
  // the same, which gives 3, and the run still ends through the ordinary close with code 0.
  app->results["DrawFrame"] = {S_OK, S_OK, D3DERR_DRIVERINTERNALERROR};
  const int exitCode = app->RunMessageLoop();
  EXPECT_EQ(app->frames, 3);
  EXPECT_TRUE(Handled(WM_CLOSE));
  ExpectClosedCleanly(exitCode);
}

}  // namespace
}  // namespace vx::fake
