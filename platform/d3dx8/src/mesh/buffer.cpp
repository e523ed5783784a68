// The reference-counted byte buffer that hands out materials and adjacency.
#include <cstring>
#include <memory>
#include <new>

#include "d3d8/live_objects.h"
#include "d3dx8/mesh.h"

namespace {

class Buffer final : public ID3DXBuffer, public vx::RefCounted {
 public:
  // Zeroed, and aligned for any record type placed in it.
  explicit Buffer(DWORD size)
      : bytes_(
            new std::max_align_t[(size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]),
        size_(size) {
    std::memset(bytes_.get(), 0, size);
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  LPVOID GetBufferPointer() override { return bytes_.get(); }
  DWORD GetBufferSize() override { return size_; }

 private:
  ~Buffer() override = default;
  std::unique_ptr<std::max_align_t[]> bytes_;
  DWORD size_;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  try {
    *buffer = new Buffer(numBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
