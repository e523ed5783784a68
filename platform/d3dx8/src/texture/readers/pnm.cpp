// Netpbm grey and colour maps: P2/P5 (grey) and P3/P6 (RGB), text or binary,
// with comments and any maximum value up to 65535 (scaled to 8 bits by rounding).
#include <d3dx8/errors.h>

#include "readers.h"

namespace vx::d3dx {
namespace {

class PnmText {
 public:
  PnmText(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Skips white space and comments, then reads a decimal number of at most
  // `max`; false on anything else.
  bool Number(std::uint32_t max, std::uint32_t& value) {
    SkipSpace();
    if (pos_ >= size_ || !IsDigit(data_[pos_])) return false;
    std::uint64_t v = 0;
    while (pos_ < size_ && IsDigit(data_[pos_])) {
      v = v * 10 + (data_[pos_++] - '0');
      if (v > max) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
  }
  // The one white-space byte between the header and binary samples.
  bool SingleSpace() {
    if (pos_ >= size_ || !IsSpace(data_[pos_])) return false;
    ++pos_;
    return true;
  }
  std::size_t Pos() const { return pos_; }
  std::size_t Left() const { return size_ - pos_; }

 private:
  static bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
  static bool IsSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }
  void SkipSpace() {
    while (pos_ < size_) {
      if (IsSpace(data_[pos_])) {
        ++pos_;
      } else if (data_[pos_] == '#') {
        while (pos_ < size_ && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 2;  // after the magic number
};

}  // namespace

HRESULT ReadPnm(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out) {
  if (size < 3 || data[0] != 'P') return D3DXERR_INVALIDDATA;
  char kind = static_cast<char>(data[1]);
  if (kind != '2' && kind != '3' && kind != '5' && kind != '6') return D3DXERR_INVALIDDATA;
  bool binary = kind == '5' || kind == '6';
  unsigned channels = (kind == '3' || kind == '6') ? 3 : 1;

  PnmText text(data, size);
  std::uint32_t width = 0, height = 0, maxval = 0;
  if (!text.Number(kMaxImageSide, width) || !text.Number(kMaxImageSide, height) ||
      !text.Number(65535, maxval) || maxval == 0)
    return D3DXERR_INVALIDDATA;
  if (!ImageSizeAcceptable(width, height, hints)) return D3DXERR_INVALIDDATA;
  std::uint64_t samples = std::uint64_t{width} * height * channels;
  unsigned sampleBytes = maxval > 255 ? 2 : 1;
  if (binary) {
    if (!text.SingleSpace() || samples * sampleBytes > text.Left()) return D3DXERR_INVALIDDATA;
  } else if (samples > text.Left()) {
    return D3DXERR_INVALIDDATA;  // every text sample takes at least one byte
  }
  if (!AllocatePixels(out, width, height)) return E_OUTOFMEMORY;

  auto scale = [maxval](std::uint32_t v) {
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + maxval / 2) / maxval);
  };
  const std::uint8_t* p = data + text.Pos();
  std::uint8_t* px = out.bgra.data();
  for (std::uint64_t i = 0; i < std::uint64_t{width} * height; ++i, px += 4) {
    std::uint8_t c[3];
    for (unsigned k = 0; k < channels; ++k) {
      std::uint32_t v = 0;
      if (binary) {
        v = sampleBytes == 2 ? (p[0] << 8) | p[1] : p[0];
        p += sampleBytes;
        if (v > maxval) return D3DXERR_INVALIDDATA;
      } else if (!text.Number(maxval, v)) {
        return D3DXERR_INVALIDDATA;
      }
      c[k] = scale(v);
    }
    px[0] = c[channels == 3 ? 2 : 0];
    px[1] = c[channels == 3 ? 1 : 0];
    px[2] = c[0];
    px[3] = 0xFF;
  }
  out.fileWidth = width;
  out.fileHeight = height;
  out.fileMipLevels = 1;
  out.fileFormat = channels == 3 ? D3DFMT_R8G8B8 : D3DFMT_L8;
  out.hasAlpha = false;
  out.fileType = D3DXIFF_PPM;
  return S_OK;
}

}  // namespace vx::d3dx
