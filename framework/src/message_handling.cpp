// The window procedure's work: the screensaver's close rules, the password
// check before it closes, the cursor rule and the messages full screen keeps
// away from the system.
#include <shell/password_hooks.h>
#include <shell/run_mode.h>
#include <win32/system.h>

#include "framework/app_timer.h"
#include "framework/render_app.h"

namespace {

bool InSaverMode() {
  return CurrentRunMode == RunMode::Saver;
}

}  // namespace

LRESULT AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CurrentApp == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return CurrentApp->HandleMessage(window, message, wParam, lParam);
}

void CRenderApp::CloseScreensaver() {
  CloseDevice();
  BOOL previous = FALSE;
  SystemParametersInfoA(SPI_SCREENSAVERRUNNING, FALSE, &previous, 0);
  // For good: the activation changes and input of the tear-down ask for
  // nothing more.
  PasswordCheckActive = TRUE;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
  DestroyMenu(GetMenu(window));
  DestroyWindow(window);
  PostQuitMessage(0);
}

LRESULT CRenderApp::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto requestClose = [this] { SendMessageA(window, WM_CLOSE, 0, 0); };
  switch (message) {
    case WM_DESTROY:
    case WM_QUIT:
      PostQuitMessage(0);
      break;

    case WM_SIZE:
      active = (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) ? 0 : 1;
      break;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      if (InSaverMode() && !PasswordCheckActive && wParam == 0) requestClose();
      break;

    case WM_CLOSE: {
      if (!InSaverMode()) break;
      if (PasswordCheckActive) return 0;  // the running check alone decides
      SetPaused(TRUE);
      PasswordCheckActive = TRUE;
      SendMessageA(window, WM_SETCURSOR, 0, 0);  // the device cursor shows now
      const BOOL allowed = VerifySaverPassword(window);
      SetPaused(FALSE);
      PasswordCheckActive = FALSE;
      SendMessageA(window, WM_SETCURSOR, 0, 0);
      if (allowed) CloseScreensaver();
      return 0;
    }

    case WM_SETCURSOR:
      SetCursor(nullptr);
      if (device != nullptr)
        device->ShowCursor(InSaverMode() && !PasswordCheckActive ? FALSE : TRUE);
      return TRUE;

    case WM_GETMINMAXINFO:
      if (lParam != 0) reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {100, 100};
      break;

    case WM_NCHITTEST:
      // Full screen, the menu and the frame are out of the mouse's reach.
      if (!windowed) return HTCLIENT;
      break;

    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (InSaverMode() && !PasswordCheckActive) requestClose();
      break;

    case WM_SYSCOMMAND:
      if (InSaverMode() && (wParam == SC_SCREENSAVE || wParam == SC_CLOSE)) return 0;
      if ((wParam == SC_SIZE || wParam == SC_MOVE || wParam == SC_MAXIMIZE ||
           wParam == SC_KEYMENU) &&
          !windowed) {
        return 1;
      }
      break;

    case WM_ENTERMENULOOP:
      SetPaused(TRUE);
      break;

    case WM_EXITMENULOOP:
      SetPaused(FALSE);
      break;

    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
      break;

    case WM_ENTERSIZEMOVE:
      AppTimer(TimerCommand::Stop);
      break;

    case WM_EXITSIZEMOVE:
      AppTimer(TimerCommand::Resume);
      break;

    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
