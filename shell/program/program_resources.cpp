// Everything mirrorsaver carries as resources, gathered into one table.
#include "program_resources.h"

#include "resources/config_dialog.h"

const vx::win32::ResourceTable& ProgramResources() {
  static const vx::win32::DialogResource dialogs[] = {vx::resources::kConfigDialogResource};
  static const vx::win32::ResourceTable table{{}, {}, {}, dialogs, {}};
  return table;
}
