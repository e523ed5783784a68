// saverinstall's entry: registers its resources (the icon and the carried
// program as "DATA" 11), takes the desktop's message boxes (or the terminal's
// where no display can be reached) and runs the installer.
#include <backend/no_display.h>
#include <backend/sdl.h>
#include <installer/installer.h>
#include <win32/resources.h>

#include <cstdint>
#include <span>

#include "install_icon.h"

extern "C" const std::uint8_t vx_carried_program[];
extern "C" const std::uint64_t vx_carried_program_size;

int main() {
  // The module handle of the program's own resources.
  HINSTANCE instance = nullptr;
  static const vx::win32::DataResource data[] = {
      {"DATA", 11, std::span(vx_carried_program, vx_carried_program_size)}};
  static const vx::win32::IconResource icons[] = {InstallIcon()};
  static const vx::win32::ResourceTable table{icons, {}, {}, {}, data};
  vx::win32::RegisterResources(instance, &table);
  if (!vx::backend::sdl::Activate()) vx::backend::SetCurrent(&vx::backend::NoDisplay());
  return RunInstaller(instance);
}
