// Chooses the reader by the file's first bytes. Targa has no signature and is
// tried last; its header checks keep it from accepting the other formats.
#include <d3dx8/errors.h>

#include "byte_reader.h"
#include "readers.h"

namespace vx::d3dx {
namespace {

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
  if (size < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (data[i] != static_cast<std::uint8_t>(magic[i])) return false;
  return true;
}

bool LooksLikeDib(const ByteView& f) {
  if (!f.Has(0, 4)) return false;
  switch (f.U32(0)) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

}  // namespace

HRESULT DecodeImage(const std::uint8_t* data, std::size_t size, const DecodeHints& hints,
                    Image& out) {
  if (!data || size == 0) return D3DXERR_INVALIDDATA;
  if (StartsWith(data, size, "DDS ", 4)) return ReadDds(data, size, hints, out);
  if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return ReadPng(data, size, hints, out);
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return ReadJpeg(data, size, hints, out);
  if (StartsWith(data, size, "BM", 2)) return ReadBmp(data, size, hints, out);
  if (size >= 2 && data[0] == 'P' &&
      (data[1] == '2' || data[1] == '3' || data[1] == '5' || data[1] == '6'))
    return ReadPnm(data, size, hints, out);
  if (LooksLikeDib(ByteView{data, size})) return ReadDib(data, size, hints, out);
  return ReadTga(data, size, hints, out);
}

}  // namespace vx::d3dx
