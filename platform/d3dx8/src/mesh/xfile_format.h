// The 16-byte .x header and the compressed forms' block layer.
#pragma once

#include <d3d8/no_init.h>
#include <win32/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::xfile {

enum class Form { Text, Binary, CompressedText, CompressedBinary };

struct Header {
  Form form = Form::Text;
  bool doubles = false;  // floats of the binary form are 8 bytes
};

constexpr std::size_t kHeaderBytes = 16;

// D3DXERR_INVALIDDATA for anything but a known version, form and float size.
HRESULT ParseHeader(const std::uint8_t* data, std::size_t size, Header* header);

// Inflates the blocks that follow the header of a compressed file into body
// (the uncompressed bytes after the header). Each block is raw deflate whose
// history continues from the previous block's output.
HRESULT InflateBody(const std::uint8_t* data, std::size_t size, NoInitVector<std::uint8_t>* body);

}  // namespace vx::xfile
