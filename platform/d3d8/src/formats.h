// Pixel formats the devices store: sizes, roles, and row conversion to and
// from 32-bit A8R8G8B8, the one layout the pipelines compute in.
#pragma once

#include <d3d8/d3d8.h>

#include <cstddef>
#include <cstdint>

namespace vx::d3d8 {

// Bytes per pixel of an uncompressed format; 0 for formats we do not store.
UINT BytesPerPixel(D3DFORMAT format);

// Roles a format can take on our devices.
bool IsDisplayFormat(D3DFORMAT format);  // display modes and back buffers
bool IsTextureFormat(D3DFORMAT format);  // sampled by the pipeline
bool IsDepthFormat(D3DFORMAT format);    // automatic depth buffers
UINT DepthBits(D3DFORMAT format);
UINT StencilBits(D3DFORMAT format);
bool HasAlpha(D3DFORMAT format);

// Converts `count` pixels of `format` at `src` to A8R8G8B8 (formats without
// alpha give opaque alpha). Only formats with BytesPerPixel > 0.
void DecodeRow(D3DFORMAT format, const void* src, std::uint32_t* dst, std::size_t count);

// Converts `count` A8R8G8B8 pixels to `format` (display formats and
// A8R8G8B8 / A4R4G4B4), truncating each channel.
void EncodeRow(D3DFORMAT format, const std::uint32_t* src, void* dst, std::size_t count);

}  // namespace vx::d3d8
