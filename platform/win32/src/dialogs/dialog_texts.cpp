// The controls of a running dialog: finding them and their texts.
#include "active_dialogs.h"
#include "win32/windows.h"

using namespace vx::win32::dialogs;

// Finds a control by dialog window and identifier, and sets or reads its text through the
// control's own window. A dialog that is not running has no controls here.
HWND GetDlgItem(HWND dialog, int id) {
  ActiveDialog* active = FindActiveDialog(dialog);
  DialogControl* control = active ? FindControl(*active, id) : nullptr;
  return control ? control->window : nullptr;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text ? text : "") : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    // An unknown control leaves an empty string, not the buffer's old contents.
    buffer[0] = '\0';
    return 0;
  }
  int copied = GetWindowTextA(control, buffer, size);
  return copied > 0 ? static_cast<UINT>(copied) : 0;
}
