// texture part of the utility library; declarations arrive with its implementation.
#pragma once

#include <d3d8/d3d8.h>
