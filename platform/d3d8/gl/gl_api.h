// The OpenGL core-profile API as the hardware device calls it: prototypes of
// every core function, resolved by the vendor-neutral OpenGL library.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
