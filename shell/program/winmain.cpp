// WinMain of mirrorsaver and the actions of its run modes.
#include "resources/config_dialog.h"
#include "shell/config_dialog.h"
#include "shell/entry.h"
#include "shell/password_hooks.h"
#include "win32/windows.h"

namespace {

class ProgramActions final : public ModeActions {
 public:
  // NOT YET AVAILABLE: the application object (CMirrorSaver) comes with the
  // mirror scene; until then no object is built.
  void ConstructApplication() override {}

  HWND ForegroundWindow() override { return GetForegroundWindow(); }

  void Configure(HINSTANCE instance, HWND owner) override {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_CONFIGURE), owner, ConfigDialog, 0);
  }

  void ChangePassword(HWND window) override { ChangeSaverPassword(window); }

  // NOT YET AVAILABLE: Start and RunMessageLoop of the application object; /s
  // ends with exit code 0 as after a failed start until then.
  HRESULT Start(HINSTANCE) override { return E_NOTIMPL; }
  int RunMessageLoop() override { return 0; }
};

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  ProgramActions actions;
  return RunEntry(instance, actions);
}
