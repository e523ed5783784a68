// The utility library as the program uses it: math, meshes, textures.
#pragma once

#include <d3dx8/errors.h>
#include <d3dx8/math.h>
#include <d3dx8/mesh.h>
#include <d3dx8/texture.h>
