// WinMain of mirrorsaver and the actions of its run modes.
#include <optional>

#include "resources/config_dialog.h"
#include "scene/mirror_saver.h"
#include "shell/config_dialog.h"
#include "shell/entry.h"
#include "shell/password_hooks.h"
#include "win32/windows.h"

namespace {

class ProgramActions final : public ModeActions {
 public:
  // The one application object, built first in every mode; it lives as long
  // as WinMain runs.
  void ConstructApplication() override { app_.emplace(); }

  HWND ForegroundWindow() override { return GetForegroundWindow(); }

  void Configure(HINSTANCE instance, HWND owner) override {
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_CONFIGURE), owner, ConfigDialog, 0);
  }

  void ChangePassword(HWND window) override { ChangeSaverPassword(window); }

  HRESULT Start(HINSTANCE instance) override { return app_->Start(instance); }
  int RunMessageLoop() override { return app_->RunMessageLoop(); }

 private:
  std::optional<CMirrorSaver> app_;
};

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  ProgramActions actions;
  return RunEntry(instance, actions);
}
