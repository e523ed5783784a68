// The list of running dialogs.
#include "active_dialogs.h"

namespace vx::win32::dialogs {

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

}  // namespace vx::win32::dialogs
