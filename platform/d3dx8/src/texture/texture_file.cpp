// Texture creation from an image file: the path is mapped like every path the
// program passes, the file is read whole and handled like an image in memory,
// unless a prefetch of it is ready.
#include "texture_file.h"

#include <d3dx8/errors.h>
#include <d3dx8/texture.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <win32/paths.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "texture_prefetch.h"

namespace vx::d3dx {
namespace {

// No picture within the size limits needs more (a 2^28-pixel 32-bit bitmap).
constexpr std::uint64_t kMaxFileBytes = (std::uint64_t{1} << 30) + (1 << 20);

}  // namespace

// Takes the size from the open file, reads until that many bytes are in or the file ends, then
// cuts the buffer to what came. When the file can't be opened, `bytes` keeps its earlier contents.
HRESULT ReadMappedFile(const std::string& mapped, std::vector<std::uint8_t>& bytes) {
  int fd = open(mapped.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return D3DXERR_INVALIDDATA;
  HRESULT hr = S_OK;
  struct stat st;
  // Checked on the open descriptor, not the path, so the file tested is the one read even if the
  // name is replaced meanwhile. The upper limit, 1,074,790,400 bytes, is below 2^32, so the
  // creation call can cast the size to UINT without loss.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    hr = D3DXERR_INVALIDDATA;
  } else {
    // Caught here rather than in the caller, so the descriptor is still closed when the buffer
    // can't be made.
    try {
      bytes.resize(static_cast<std::size_t>(st.st_size));
      std::size_t done = 0;
      // One read may return fewer bytes than asked for, so `done` marks where the next one goes
      // on.
      while (done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      bytes.resize(done);  // a file that shrank while being read
      if (done == 0) hr = D3DXERR_INVALIDDATA;
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  close(fd);
  return hr;
}

// Compares the size first, which spares the reading when it differs, then the contents up to the
// first difference.
bool FileHolds(const std::string& mapped, const std::vector<std::uint8_t>& bytes) {
  int fd = open(mapped.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::uint64_t>(st.st_size) == bytes.size();
  std::uint8_t piece[16384];
  std::size_t done = 0;
  while (same) {
    ssize_t n = read(fd, piece, sizeof piece);
    // A signal interrupted the read before it got anything; the same piece is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) same = false;
    if (n <= 0) break;
    // A file that grew while being read holds more than `bytes`.
    const std::size_t got = static_cast<std::size_t>(n);
    // The length test must come first: it keeps memcmp inside `bytes`. `done` can't exceed the
    // size here, as a piece that is too long ends the loop. With 20000 bytes the pieces are
    // typically 16384 and 3616, then a read of 0 ends it.
    same = got <= bytes.size() - done && std::memcmp(piece, bytes.data() + done, got) == 0;
    done += got;
  }
  close(fd);
  // A file cut short after fstat matches in what was read but leaves `done` below the size.
  return same && done == bytes.size();
}

}  // namespace vx::d3dx

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice8* device, LPCSTR path, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                     IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device || !path) return D3DERR_INVALIDCALL;
  HRESULT hr;
  const vx::d3dx::TextureRequest request{width, height, mipLevels, usage,   format,
                                         pool,  filter, mipFilter, colorKey};
  // True means `hr` is the final result, failures included; after false the file is read here as
  // if there were no prefetch.
  if (vx::d3dx::CreateFromPrefetch(device, path, request, info, texture, hr)) return hr;
  std::vector<std::uint8_t> bytes;
  try {
    hr = vx::d3dx::ReadMappedFile(vx::win32::MapPath(path), bytes);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()),
                                             width, height, mipLevels, usage, format, pool, filter,
                                             mipFilter, colorKey, info, palette, texture);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, LPCSTR path,
                                   IDirect3DTexture8** texture) {
  return D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                      0, nullptr, nullptr, texture);
}
