// Reading a picture file whole, for texture creation and its prefetch.
#pragma once

#include <d3d8/d3d8.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vx::d3dx {

// `mapped`: a path already mapped for the file system. D3DXERR_INVALIDDATA
// when it names no readable, non-empty regular file within the size limit;
// E_OUTOFMEMORY.
HRESULT ReadMappedFile(const std::string& mapped, std::vector<std::uint8_t>& bytes);

// Whether the file at `mapped` holds exactly `bytes` now, read a piece at a
// time (no copy of the whole file is made).
bool FileHolds(const std::string& mapped, const std::vector<std::uint8_t>& bytes);

}  // namespace vx::d3dx
