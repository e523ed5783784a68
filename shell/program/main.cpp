// Process entry of mirrorsaver: keeps the command line for GetCommandLineA,
// registers the program's resources, its backend (SDL on a display, else one
// without any, whose message boxes ask on the terminal) and its dialog backend
// (GTK on a display, chosen when the first dialog is wanted) and hands over to
// WinMain, as the platform's start-up code would.
#include "backend/gtk_dialogs.h"
#include "backend/no_display.h"
#include "backend/sdl.h"
#include "program_resources.h"
#include "win32/modules.h"
#include "win32/resources.h"
#include "win32/system.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

int main(int argc, char** argv) {
  vx::win32::KeepFreedMemory();
  vx::win32::SetCommandLineArguments(argc, argv);
  vx::win32::RegisterResources(GetModuleHandleA(nullptr), &ProgramResources());
  vx::backend::SetCurrentDialogs(&vx::backend::gtk::DesktopDialogs());
  if (!vx::backend::sdl::Activate()) vx::backend::SetCurrent(&vx::backend::NoDisplay());
  return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), 1);
}
