// The configuration dialog's template and the identifiers of its controls.
#pragma once

#include "win32/dialog_template.h"
#include "win32/resources.h"

constexpr WORD IDD_CONFIGURE = 130;
constexpr int IDC_PICTURE_EDIT = 1032;
constexpr int IDC_SHAPE_EDIT = 1033;
constexpr int IDC_PICTURE_BROWSE = 1034;
constexpr int IDC_SHAPE_BROWSE = 1035;

namespace vx::resources {

extern const vx::win32::DialogTemplate kConfigDialogTemplate;

// The entry for the program's resource table.
extern const vx::win32::DialogResource kConfigDialogResource;

}  // namespace vx::resources
