// Header checks and the block-wise inflation of compressed .x files.
#include "xfile_format.h"

#include <zlib.h>

#include <cstring>
#include <new>

#include "d3dx8/errors.h"
#include "d3dx8/mesh.h"

namespace vx::xfile {
namespace {

// Checks the 16-byte header of an .x file and unpacks the body of the compressed forms.
// ParseHeader turns four-character tags into a form and a float size. InflateBody takes the bytes
// after that header, reads the total size and walks the blocks until that many bytes are out. One
// zlib stream is reset for each block, and the output so far serves as its history.
constexpr std::size_t kWindow = 32768;
// Deflate cannot expand data more than about 1032:1.
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Inflater {
  z_stream z{};
  // Set only after inflateInit2 has succeeded, so every return path ends a live stream and an
  // uninitialised one is left alone.
  bool ready = false;
  ~Inflater() {
    if (ready) inflateEnd(&z);
  }
};

}  // namespace

// The form is stored before the float size is checked, so header counts only when S_OK comes back.
HRESULT ParseHeader(const std::uint8_t* data, std::size_t size, Header* header) {
  if (size < kHeaderBytes || std::memcmp(data, "xof ", 4) != 0) return D3DXERR_INVALIDDATA;
  if (std::memcmp(data + 4, "0302", 4) != 0 && std::memcmp(data + 4, "0303", 4) != 0)
    return D3DXERR_INVALIDDATA;
  const std::uint8_t* form = data + 8;
  if (std::memcmp(form, "txt ", 4) == 0) {
    header->form = Form::Text;
  } else if (std::memcmp(form, "bin ", 4) == 0) {
    header->form = Form::Binary;
  } else if (std::memcmp(form, "tzip", 4) == 0) {
    header->form = Form::CompressedText;
  } else if (std::memcmp(form, "bzip", 4) == 0) {
    header->form = Form::CompressedBinary;
  } else {
    return D3DXERR_INVALIDDATA;
  }
  if (std::memcmp(data + 12, "0032", 4) == 0) {
    header->doubles = false;
  } else if (std::memcmp(data + 12, "0064", 4) == 0) {
    header->doubles = true;
  } else {
    return D3DXERR_INVALIDDATA;
  }
  return S_OK;
}

HRESULT InflateBody(const std::uint8_t* data, std::size_t size, NoInitVector<std::uint8_t>* body) {
  if (size < 4) return D3DXERR_INVALIDDATA;
  const std::uint32_t total = Le32(data);
  if (total < kHeaderBytes) return D3DXERR_INVALIDDATA;
  // The stored total includes the header: 100 means 84 bytes of body.
  const std::uint64_t wanted = total - kHeaderBytes;
  // Tested before the allocation, so a small file cannot claim a huge body: 1000 bytes of input
  // allow at most 1,032,000 of output.
  if (wanted > kMaxXFileBytes || wanted > static_cast<std::uint64_t>(size) * kMaxInflateRatio)
    return D3DXERR_INVALIDDATA;
  try {
    body->resize(wanted);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  Inflater inf;
  if (inflateInit2(&inf.z, -15) != Z_OK) return E_OUTOFMEMORY;
  inf.ready = true;

  std::size_t at = 4;
  std::size_t produced = 0;
  while (produced < wanted) {
    if (size - at < 6) return D3DXERR_INVALIDDATA;
    const std::uint32_t blockSize = Le16(data + at);
    const std::uint32_t packedSize = Le16(data + at + 2);
    if (blockSize == 0 || blockSize > kWindow || blockSize > wanted - produced)
      return D3DXERR_INVALIDDATA;
    // packedSize counts the 'CK' mark: 50 means 48 bytes of deflate data and a step of 54 to the
    // next block. The upper bound also keeps size - at from wrapping in the next round.
    if (packedSize < 2 || packedSize > size - at - 4) return D3DXERR_INVALIDDATA;
    if (data[at + 4] != 'C' || data[at + 5] != 'K') return D3DXERR_INVALIDDATA;

    if (inflateReset(&inf.z) != Z_OK) return D3DXERR_INVALIDDATA;
    // inflateReset drops the window, so up to 32768 bytes of earlier output are handed back. body
    // is never resized in the loop, which keeps these pointers valid.
    if (produced > 0) {
      const std::size_t dict = produced < kWindow ? produced : kWindow;
      if (inflateSetDictionary(&inf.z, body->data() + produced - dict, static_cast<uInt>(dict)) !=
          Z_OK)
        return D3DXERR_INVALIDDATA;
    }
    inf.z.next_in = const_cast<Bytef*>(data + at + 6);
    inf.z.avail_in = packedSize - 2;
    inf.z.next_out = body->data() + produced;
    inf.z.avail_out = blockSize;
    int rc = inflate(&inf.z, Z_FINISH);
    if (rc != Z_STREAM_END) {
      // Without an end marker the block must fill its size exactly, with
      // nothing more to come out of it.
      if ((rc != Z_OK && rc != Z_BUF_ERROR) || inf.z.avail_out != 0) return D3DXERR_INVALIDDATA;
      std::uint8_t extra;
      inf.z.next_out = &extra;
      inf.z.avail_out = 1;
      rc = inflate(&inf.z, Z_FINISH);
      if (inf.z.avail_out == 0 || (rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK))
        return D3DXERR_INVALIDDATA;
    } else if (inf.z.avail_out != 0) {
      return D3DXERR_INVALIDDATA;
    }
    produced += blockSize;
    at += 4 + packedSize;
  }
  return S_OK;
}

}  // namespace vx::xfile
