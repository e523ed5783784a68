// Everything the program may call from the system interface.
#pragma once

#include "win32/dialogs.h"
#include "win32/files.h"
#include "win32/gdi.h"
#include "win32/keys.h"
#include "win32/messagebox.h"
#include "win32/modules.h"
#include "win32/paths.h"
#include "win32/registry.h"
#include "win32/resources.h"
#include "win32/system.h"
#include "win32/types.h"
#include "win32/windows.h"
