// The image readers. Each returns S_OK with a filled Image, D3DXERR_INVALIDDATA
// for bytes it does not accept (including truncated or out-of-range data), or
// E_OUTOFMEMORY.
#pragma once

#include "../image.h"

namespace vx::d3dx {

HRESULT ReadBmp(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out);
// A bitmap without its file header: the info header comes first.
HRESULT ReadDib(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out);
HRESULT ReadJpeg(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out);
// The picture size from a JPEG header alone, so the caller can ask for a scaled decode.
HRESULT ReadJpegSize(const std::uint8_t* data, std::size_t size, UINT* width, UINT* height);
HRESULT ReadPng(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out);
HRESULT ReadTga(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out);
HRESULT ReadDds(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out);
HRESULT ReadPnm(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out);

// Picks the reader by the file's signature (Targa, which has none, last).
HRESULT DecodeImage(const std::uint8_t* data, std::size_t size, const DecodeHints& hints,
                    Image& out);

}  // namespace vx::d3dx
