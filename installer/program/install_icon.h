// The installer's icon group INSTALLICON.
#pragma once

#include <win32/resources.h>

// A 32x32 and a 16x16 image, each in the 16 colours of the classic palette.
const vx::win32::IconResource& InstallIcon();
