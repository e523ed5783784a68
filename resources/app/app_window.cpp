// The application window's menu and accelerator table.
#include <array>

#include "resources/app_resources.h"

namespace vx::resources {
namespace {

using win32::AcceleratorResource;
using win32::MenuItemResource;
using win32::MenuResource;
using win32::PopupResource;

// Describes the application window's menu and its keyboard shortcut as constant tables and hands
// them out as spans. The tables nest: the items go into a popup, the popup into a menu. All of
// them have static storage, so the spans stay valid as long as the program runs.
constexpr std::array<MenuItemResource, 6> fileItems = {{
    {"Go/stop", CommandGoStop},
    {"Single step", CommandSingleStep},
    {nullptr, 0},
    {"Change device..", CommandChangeDevice},
    {nullptr, 0},
    {"E&xit\tESC", CommandExit},
}};

constexpr std::array<PopupResource, 1> popups = {{{"&File", fileItems}}};

constexpr std::array<MenuResource, 1> menus = {{{AppMenuId, popups}}};

// Escape, as a virtual key without modifiers, gives the menu's Exit command.
constexpr std::array<ACCEL, 1> appAccelerators = {{{FVIRTKEY, VK_ESCAPE, CommandExit}}};

constexpr std::array<AcceleratorResource, 1> accelerators = {
    {{AppAcceleratorsId, appAccelerators}}};

}  // namespace

std::span<const MenuResource> AppWindowMenus() {
  return menus;
}

std::span<const AcceleratorResource> AppWindowAccelerators() {
  return accelerators;
}

const win32::ResourceTable& AppWindowResourceTable() {
  // Built on the first call and shared by later ones; the last two parts are left empty.
  static const win32::ResourceTable table{
      AppWindowIcons(), AppWindowMenus(), AppWindowAccelerators(), {}, {}};
  return table;
}

}  // namespace vx::resources
