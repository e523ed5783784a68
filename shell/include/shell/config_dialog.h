// The configuration dialog's procedure: the two file names in edit fields,
// Browse buttons with file-open dialogs, OK stores, Cancel does not.
// Its template is IDD_CONFIGURE in the program's resources.
#pragma once

#include "win32/dialogs.h"

INT_PTR CALLBACK ConfigDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
