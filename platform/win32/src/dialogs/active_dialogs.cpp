// The list of running dialogs.
#include "active_dialogs.h"

namespace vx::win32::dialogs {

// Keeps one process-wide list of pointers to the running dialogs and searches it by window or
// control. RunDialog adds its own local object and erases it before returning, so a found pointer
// is good only until then.
std::vector<ActiveDialog*>& Running() {
  static std::vector<ActiveDialog*> running;
  return running;
}

ActiveDialog* FindActiveDialog(HWND window) {
  if (!window) return nullptr;
  for (ActiveDialog* dialog : Running()) {
    if (dialog->window == window) return dialog;
  }
  return nullptr;
}

// `index` is written only on a match; after nullptr it keeps the caller's value.
ActiveDialog* FindDialogOfControl(HWND control, int& index) {
  if (!control) return nullptr;
  for (ActiveDialog* dialog : Running()) {
    for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
      if (dialog->controls[i].window == control) {
        index = static_cast<int>(i);
        return dialog;
      }
    }
  }
  return nullptr;
}

DialogControl* FindControl(ActiveDialog& dialog, int id) {
  for (DialogControl& control : dialog.controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

}  // namespace vx::win32::dialogs
