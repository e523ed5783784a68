// The texts of a running dialog's controls.
#include <algorithm>
#include <cstring>
#include <new>

#include "active_dialogs.h"

namespace vx::win32::dialogs {
namespace {

DialogControl* FindControl(ActiveDialog& dialog, int id, int& index) {
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    if (dialog.controls[i].id == id) {
      index = static_cast<int>(i);
      return &dialog.controls[i];
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace vx::win32::dialogs

BOOL SetDlgItemTextA(HWND window, int id, LPCSTR text) {
  using namespace vx::win32::dialogs;
  ActiveDialog* dialog = FindActiveDialog(window);
  int index = -1;
  DialogControl* control = dialog ? FindControl(*dialog, id, index) : nullptr;
  if (!control) return FALSE;
  try {
    std::size_t length = text ? strnlen(text, kMaxEditText) : 0;
    control->text.assign(text ? text : "", length);
    vx::backend::CurrentDialogs().SetControlText(dialog->native, index, control->text);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

UINT GetDlgItemTextA(HWND window, int id, LPSTR buffer, int size) {
  using namespace vx::win32::dialogs;
  ActiveDialog* dialog = FindActiveDialog(window);
  int index = -1;
  DialogControl* control = dialog ? FindControl(*dialog, id, index) : nullptr;
  if (!buffer || size <= 0) return 0;
  if (!control) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t count = std::min(control->text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, control->text.data(), count);
  buffer[count] = '\0';
  return static_cast<UINT>(count);
}
