// The report of meshinfo: one "key: value" line per fact about a loaded mesh.
#pragma once

#include <d3dx8/d3dx8.h>

#include <string>

namespace vx::meshinfo {

// "text", "binary", "compressed", or "unknown" from a file's first 16 bytes.
std::string FormOf(const std::string& path);

// The path a media file is found at: the name as given, else inside the
// folder that the registry value "DX8SDK Samples Path" names, plus "\Media\".
// Empty when neither opens.
std::string Locate(const std::string& name);
bool TextureFound(const char* name);

// The report lines for a loaded mesh and its material records.
std::string Report(const std::string& form, ID3DXMesh* mesh, const D3DXMATERIAL* materials,
                   DWORD materialCount);

}  // namespace vx::meshinfo
