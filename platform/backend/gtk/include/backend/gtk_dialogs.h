// The dialog backends of a program on the desktop.
#pragma once

#include "backend/dialogs.h"

namespace vx::backend::gtk {

// GTK dialogs when a display can be reached (GTK starts on first use), else
// nullptr. The first call decides; later calls give the same answer.
DialogBackend* GtkDialogs();

// What a program installs: on first use it takes the GTK dialogs, or, with no
// display, the backend that says a display is needed and shows nothing.
DialogBackend& DesktopDialogs();

}  // namespace vx::backend::gtk
