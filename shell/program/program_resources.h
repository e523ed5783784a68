// The resource table of mirrorsaver, registered for its module at start.
#pragma once

#include "win32/resources.h"

const vx::win32::ResourceTable& ProgramResources();
