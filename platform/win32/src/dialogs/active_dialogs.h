// The dialogs that are running now, shared by the dialog manager and the
// file-open dialog (which needs the native dialog it is modal to).
#pragma once

#include <vector>

#include "backend/dialogs.h"
#include "win32/dialogs.h"

namespace vx::win32::dialogs {

// Edit fields hold at most this many characters, like the platform's default limit.
constexpr std::size_t kMaxEditText = 30000;

// A control is a child window of the dialog; its text is the window's text.
struct DialogControl {
  int id = -1;
  backend::DialogControlKind kind = backend::DialogControlKind::Label;
  bool tabStop = false;
  HWND window = nullptr;
};

struct ActiveDialog {
  HWND window = nullptr;
  DLGPROC procedure = nullptr;
  backend::DialogHandle native = 0;
  std::vector<DialogControl> controls;  // template order
  int defaultId = 1;                    // what Enter presses: IDOK unless a default button says
  bool ended = false;
  INT_PTR result = 0;
  bool takingUserEdit = false;  // the backend already shows the text being set
};

// The running dialogs, innermost last: a dialog procedure may open another.
std::vector<ActiveDialog*>& Running();

// nullptr when `window` is not a running dialog.
ActiveDialog* FindActiveDialog(HWND window);

// The running dialog that has `control` as a control, and its index there.
ActiveDialog* FindDialogOfControl(HWND control, int& index);

// The first control of `dialog` with identifier `id`, or nullptr.
DialogControl* FindControl(ActiveDialog& dialog, int id);

}  // namespace vx::win32::dialogs
