// The report of meshinfo: one "key: value" line per fact about a loaded mesh.
#pragma once

#include <d3dx8/d3dx8.h>

#include <string>

namespace vx::meshinfo {

// "text", "binary", "compressed", or "unknown" from a file's first 16 bytes.
std::string FormOf(const std::string& path);

// Whether a texture named in the file would be found: as given, else in the
// media folder.
bool TextureFound(const char* name);

// The report lines for a loaded mesh and its material records.
std::string Report(const std::string& form, ID3DXMesh* mesh, const D3DXMATERIAL* materials,
                   DWORD materialCount);

}  // namespace vx::meshinfo
