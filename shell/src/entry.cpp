// The program entry: one pass from the application object to the exit code.
#include "shell/entry.h"

#include "shell/settings.h"
#include "win32/system.h"

// Builds the application object, reads the command line and dispatches on the mode. The instance,
// run mode and settings are stored before the dispatch, because the configuration dialog reads the
// instance and settings. The exit code is 0 unless the saver starts and its message loop supplies
// one.
int RunEntry(HINSTANCE instance, ModeActions& actions) {
  actions.ConstructApplication();
  ProgramInstance = instance;
  CommandLineChoice choice = ReadCommandLine(GetCommandLineA());
  if (choice.mode == RunMode::None) return 0;
  HWND target = choice.ownerIsForeground ? actions.ForegroundWindow() : choice.target;
  CurrentRunMode = choice.mode;
  LoadSettings();
  switch (choice.mode) {
    case RunMode::Configure:
      actions.Configure(instance, target);
      return 0;
    case RunMode::ChangePassword:
      actions.ChangePassword(target);
      return 0;
    case RunMode::Saver:
      if (FAILED(actions.Start(instance))) return 0;
      return actions.RunMessageLoop();
    case RunMode::Preview:
    case RunMode::None:
      break;
  }
  return 0;
}
