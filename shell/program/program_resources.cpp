// Everything mirrorsaver carries as resources, gathered into one table: the
// application window's icon, menu and accelerators, and the configuration dialog.
#include "program_resources.h"

#include "resources/app_resources.h"
#include "resources/config_dialog.h"

const vx::win32::ResourceTable& ProgramResources() {
  static const vx::win32::DialogResource dialogs[] = {vx::resources::kConfigDialogResource};
  static const vx::win32::ResourceTable table{vx::resources::AppWindowIcons(),
                                              vx::resources::AppWindowMenus(),
                                              vx::resources::AppWindowAccelerators(),
                                              dialogs,
                                              {}};
  return table;
}
