// Modal dialogs: a dialog is a window of the dialog class whose messages go to
// the program's dialog procedure first; DialogBoxParamA runs the modal loop
// until EndDialog, turning what the dialog backend reports into messages.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "active_dialogs.h"
#include "win32/dialogs.h"
#include "win32/messagebox.h"
#include "win32/native.h"
#include "win32/resources.h"
#include "win32/windows.h"

namespace vx::win32::dialogs {
namespace {

// Runs a modal dialog as two halves: hidden windows that carry the messages and a backend dialog
// that the user sees. RunDialog parses the template, creates the windows, opens the backend dialog
// and enters it in the shared list; its loop then takes turns draining the message queue and
// waiting for one backend event, which HandleEvent turns into messages. DialogWindowProc finds the
// program's procedure through that list, and EndDialog only sets fields that the loop checks.
constexpr const char* kDialogClass = "#32770";
constexpr int kWaitMs = 50;

LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // While RunDialog is still creating the windows the list has no entry for this one, so those
  // messages get the default handling and the procedure first hears of the dialog through
  // WM_INITDIALOG.
  ActiveDialog* dialog = FindActiveDialog(window);
  if (dialog && dialog->procedure) {
    INT_PTR handled = dialog->procedure(window, message, wParam, lParam);
    // For WM_INITDIALOG zero is an answer too (leave the focus alone), so it is returned as it is;
    // for other messages zero means not handled and the defaults follow.
    if (message == WM_INITDIALOG || handled) return handled;
  }
  // Closing a dialog is cancelling it; the procedure decides whether it ends.
  if (message == WM_CLOSE) {
    // Posted rather than sent: WM_CLOSE returns first, and a later message loop pass delivers the
    // cancel command.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

const char* ClassOf(DialogControlClass kind) {
  switch (kind) {
    case DialogControlClass::Button:
      return "Button";
    case DialogControlClass::Edit:
      return "Edit";
    case DialogControlClass::Static:
      break;
  }
  return "Static";
}

// A text the program sets on a control is shown at once.
LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The default handling stores the text first, so the window already holds it when the backend is
  // told.
  LRESULT result = DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_SETTEXT) {
    int index = -1;
    ActiveDialog* dialog = FindDialogOfControl(window, index);
    // The flag is set while HandleEvent copies the user's typing into the window; passing that
    // text on would send it back to the field it came from.
    if (dialog && !dialog->takingUserEdit) {
      const char* text = reinterpret_cast<const char*>(lParam);
      backend::CurrentDialogs().SetControlText(
          dialog->native, index, text ? std::string(text, strnlen(text, kMaxEditText)) : "");
    }
  }
  return result;
}

// Registration is repeated each time: a test may have reset the window classes.
void RegisterClasses(HINSTANCE instance) {
  // The results of registering are not needed: a class that exists already serves as well, and a
  // missing one shows when CreateWindowExA returns null.
  WNDCLASSA windowClass{};
  windowClass.hInstance = instance;
  windowClass.lpfnWndProc = DialogWindowProc;
  windowClass.lpszClassName = kDialogClass;
  RegisterClassA(&windowClass);
  windowClass.lpfnWndProc = ControlWindowProc;
  for (DialogControlClass kind :
       {DialogControlClass::Button, DialogControlClass::Edit, DialogControlClass::Static}) {
    windowClass.lpszClassName = ClassOf(kind);
    RegisterClassA(&windowClass);
  }
}

// Default buttons and group boxes share the Button class and differ only in the type bits of the
// style, hence the mask before the comparison.
backend::DialogControlKind KindOf(const ParsedDialogControl& control) {
  switch (control.kind) {
    case DialogControlClass::Button:
      switch (control.style & BS_TYPEMASK) {
        case BS_DEFPUSHBUTTON:
          return backend::DialogControlKind::DefaultPushButton;
        case BS_GROUPBOX:
          return backend::DialogControlKind::GroupBox;
        default:
          return backend::DialogControlKind::PushButton;
      }
    case DialogControlClass::Edit:
      return backend::DialogControlKind::Edit;
    case DialogControlClass::Static:
      break;
  }
  return backend::DialogControlKind::Label;
}

// Fills desc.controls and dialog.controls in one loop, both in template order. The shared index is
// how a control is named to the backend and in its events, so neither list may be reordered or
// filtered alone.
backend::DialogDesc Describe(const ParsedDialog& parsed, const DialogBaseUnits& base,
                             ActiveDialog& dialog) {
  backend::DialogDesc desc;
  desc.caption = parsed.caption;
  desc.fontFace = parsed.fontFace;
  desc.pointSize = parsed.pointSize;
  // With a zero origin the right and bottom edges are the size: base units of 8 by 16 turn 200 by
  // 100 into 400 by 200 pixels.
  RECT size = DialogUnitsToPixels(base, 0, 0, parsed.cx, parsed.cy);
  desc.width = size.right;
  desc.height = size.bottom;
  desc.centered = (parsed.style & DS_CENTER) != 0;
  desc.minimizeBox = (parsed.style & WS_MINIMIZEBOX) != 0;
  desc.maximizeBox = (parsed.style & WS_MAXIMIZEBOX) != 0;
  bool haveDefault = false;
  for (const ParsedDialogControl& control : parsed.controls) {
    backend::DialogControlDesc& out = desc.controls.emplace_back();
    out.id = control.id;
    out.kind = KindOf(control);
    out.text = control.text;
    RECT r = DialogUnitsToPixels(base, control.x, control.y, control.cx, control.cy);
    out.x = r.left;
    out.y = r.top;
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    out.tabStop = (control.style & WS_TABSTOP) != 0;
    out.border = (control.style & WS_BORDER) != 0;
    // The first default button wins; a later one keeps its kind but does not change what Enter
    // presses.
    if (out.kind == backend::DialogControlKind::DefaultPushButton && !haveDefault) {
      dialog.defaultId = control.id;
      haveDefault = true;
    }
    dialog.controls.push_back({out.id, out.kind, out.tabStop, nullptr});
  }
  return desc;
}

void HandleEvent(ActiveDialog& dialog, const backend::DialogEvent& event) {
  // Checked before the index is used: a click or text change for an index outside the list is
  // dropped, while the other events need no control.
  bool known =
      event.control >= 0 && static_cast<std::size_t>(event.control) < dialog.controls.size();
  switch (event.type) {
    case backend::DialogEventType::Clicked:
      if (known) {
        int id = dialog.controls[static_cast<std::size_t>(event.control)].id;
        HWND button = dialog.controls[static_cast<std::size_t>(event.control)].window;
        // SendMessageA returns after the procedure has run, so an EndDialog called there is seen
        // as soon as the loop tests `ended` again.
        SendMessageA(dialog.window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
      }
      break;
    case backend::DialogEventType::TextChanged:
      if (known) {
        DialogControl& control = dialog.controls[static_cast<std::size_t>(event.control)];
        // Set only around the copy and cleared before EN_CHANGE, so that a procedure correcting
        // the text in its EN_CHANGE handler still reaches the backend.
        dialog.takingUserEdit = true;
        SetWindowTextA(control.window, event.text.substr(0, kMaxEditText).c_str());
        dialog.takingUserEdit = false;
        SendMessageA(dialog.window, WM_COMMAND, MAKEWPARAM(control.id, EN_CHANGE),
                     reinterpret_cast<LPARAM>(control.window));
      }
      break;
    case backend::DialogEventType::Enter:
      SendMessageA(dialog.window, WM_COMMAND, MAKEWPARAM(dialog.defaultId, BN_CLICKED), 0);
      break;
    case backend::DialogEventType::Escape:
      SendMessageA(dialog.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      break;
    case backend::DialogEventType::CloseRequested:
      // Sent as WM_CLOSE, not as IDCANCEL directly, so the procedure can handle the closing itself
      // first.
      SendMessageA(dialog.window, WM_CLOSE, 0, 0);
      break;
    case backend::DialogEventType::None:
      break;
  }
}

// Delivers what waits in the program's own queue; false once WM_QUIT arrived.
bool DrainQueue(int& quitCode) {
  PumpBackendEvents();
  MSG msg{};
  // The null window takes messages for all windows of this thread, so the program's other windows
  // keep being served while the dialog is modal.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The message is already removed from the queue, so its code must go back to RunDialog,
      // which posts it again.
      quitCode = static_cast<int>(msg.wParam);
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return true;
}

// A dialog that cannot be started gives -1, and the windows made so far are destroyed. Once it
// runs, the result is what EndDialog stored, or 0 when it was destroyed without EndDialog or
// WM_QUIT arrived.
INT_PTR RunDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                  LPARAM initParam) {
  if (!procedure) return -1;
  const DialogTemplate* source = FindDialogTemplate(instance, templateName);
  if (!source) return -1;
  ParsedDialog parsed;
  if (FAILED(ParseDialogTemplate(*source, parsed))) return -1;
  if (owner && !IsWindow(owner)) owner = nullptr;  // not a window of ours: no owner

  backend::DialogBackend& backend = backend::CurrentDialogs();
  backend::FontMeasure measure;
  if (!backend.MeasureFont(parsed.fontFace, parsed.pointSize, measure)) return -1;
  DialogBaseUnits base = BaseUnitsFromFont(measure.alphabetWidth, measure.height);
  // Without positive units no position or size could be converted, so it stops before any window
  // exists.
  if (base.x <= 0 || base.y <= 0) return -1;

  ActiveDialog dialog;
  dialog.procedure = procedure;
  backend::DialogDesc desc = Describe(parsed, base, dialog);
  RegisterClasses(instance);
  // Only frame bits are taken from the template; its WS_VISIBLE and WS_CHILD are left out, which
  // keeps this window a hidden popup.
  DWORD frame = parsed.style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  // The backend shows the dialog; the window carries its messages and stays hidden.
  dialog.window = CreateWindowExA(0, kDialogClass, parsed.caption.c_str(), WS_POPUP | frame, 0, 0,
                                  desc.width, desc.height, owner, nullptr, instance, nullptr);
  if (!dialog.window) return -1;
  // The parsed, described and running controls are parallel lists, so one index serves all three.
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    const ParsedDialogControl& control = parsed.controls[i];
    const backend::DialogControlDesc& placed = desc.controls[i];
    dialog.controls[i].window = CreateWindowExA(
        0, ClassOf(control.kind), control.text.c_str(), WS_CHILD | control.style, placed.x,
        placed.y, placed.width, placed.height, dialog.window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)), instance, nullptr);
    if (!dialog.controls[i].window) {
      DestroyWindow(dialog.window);
      return -1;
    }
  }
  // Opened last, once every window exists, so the failures above have no backend dialog to close.
  dialog.native = backend.OpenDialog(desc);
  if (!dialog.native) {
    DestroyWindow(dialog.window);  // and its controls with it
    return -1;
  }

  // Must come before WM_INITDIALOG: the procedure is found through this list, and so are
  // GetDlgItem and EndDialog when it calls them. The entry points to a local object.
  Running().push_back(&dialog);
  // WM_INITDIALOG names the control that gets the focus unless the procedure says otherwise.
  auto first = std::find_if(dialog.controls.begin(), dialog.controls.end(),
                            [](const DialogControl& c) { return c.tabStop; });
  HWND firstTabStop = first != dialog.controls.end() ? first->window : nullptr;
  // A nonzero answer asks for the default focus; zero means the procedure chose for itself.
  if (SendMessageA(dialog.window, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop),
                   initParam) != 0 &&
      firstTabStop) {
    backend.FocusControl(dialog.native, static_cast<int>(first - dialog.controls.begin()));
  }
  bool quit = false;
  int quitCode = 0;
  // Destroying the owner destroys the dialog with it: that ends the loop too.
  while (!dialog.ended && IsWindow(dialog.window)) {
    if (!DrainQueue(quitCode)) {
      quit = true;
      break;
    }
    // A message just delivered may have ended or destroyed the dialog; testing again avoids a
    // needless wait and an event for a finished dialog.
    if (dialog.ended || !IsWindow(dialog.window)) break;
    backend::DialogEvent event;
    if (backend.WaitDialogEvent(dialog.native, event, kWaitMs)) HandleEvent(dialog, event);
  }
  backend.CloseDialog(dialog.native);
  // Erased before DestroyWindow, so the messages of the destruction no longer reach the program's
  // procedure.
  std::erase(Running(), &dialog);
  DestroyWindow(dialog.window);
  if (quit) {
    PostQuitMessage(quitCode);  // the program's own loop must see it too
    return 0;
  }
  return dialog.result;
}

}  // namespace
}  // namespace vx::win32::dialogs

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM initParam) {
  try {
    return vx::win32::dialogs::RunDialog(instance, templateName, owner, procedure, initParam);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

// Only marks the dialog; its window lives until RunDialog leaves the loop, so the procedure may
// still use it after this call. A second call before then replaces the result. Called during
// WM_INITDIALOG, it keeps the loop from being entered at all.
BOOL EndDialog(HWND window, INT_PTR result) {
  vx::win32::dialogs::ActiveDialog* dialog = vx::win32::dialogs::FindActiveDialog(window);
  if (!dialog) return FALSE;
  dialog->ended = true;
  dialog->result = result;
  return TRUE;
}
