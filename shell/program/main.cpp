// Process entry of mirrorsaver: keeps the command line for GetCommandLineA and
// hands over to WinMain, as the platform's start-up code would.
#include "win32/modules.h"
#include "win32/system.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

int main(int argc, char** argv) {
  vx::win32::SetCommandLineArguments(argc, argv);
  return WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), 1);
}
