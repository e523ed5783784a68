// The program entry: reads the command line into the run mode and the target
// window, loads the settings and runs the mode's action. The actions are an
// interface so that the program supplies the real ones and tests record them.
#pragma once

#include "shell/run_mode.h"
#include "win32/types.h"

struct CommandLineChoice {
  RunMode mode = RunMode::None;    // None: not recognised, the entry ends at once
  HWND target = nullptr;           // the window that came with the switch
  bool ownerIsForeground = false;  // a bare /c: the foreground window owns the dialog
};

CommandLineChoice ReadCommandLine(const char* line);

// The decimal window number: leading white space, an optional sign, digits up
// to the first non-digit; no digits give 0. Values beyond 32 bits saturate to
// the nearest 32-bit limit, as the platform's conversion does.
LONG ReadWindowNumber(const char* text);

class ModeActions {
 public:
  virtual ~ModeActions() = default;
  // Builds the one application object; called first, in every mode.
  virtual void ConstructApplication() = 0;
  virtual HWND ForegroundWindow() = 0;
  // Shows the configuration dialog modally, owned by `owner`.
  virtual void Configure(HINSTANCE instance, HWND owner) = 0;
  virtual void ChangePassword(HWND window) = 0;
  // The saver: Start, then the message loop whose quit code is the result.
  virtual HRESULT Start(HINSTANCE instance) = 0;
  virtual int RunMessageLoop() = 0;
};

// The whole entry; returns the process exit code.
int RunEntry(HINSTANCE instance, ModeActions& actions);
