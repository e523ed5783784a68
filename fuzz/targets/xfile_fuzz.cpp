// Fuzz target for the .x loader: any bytes either fail with a code or give a
// mesh whose indices, attributes and materials are consistent. Inputs that
// start with "xof " are loaded as they are; any other input is a body that
// the target packs into the compressed form itself (first byte: block size and
// form), so mutations reach the parser through valid deflate blocks too.
#include <d3dx8/d3dx8.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckMesh(ID3DXMesh* mesh, DWORD materialCount) {
  const DWORD vertices = mesh->GetNumVertices();
  const DWORD faces = mesh->GetNumFaces();
  Check(vertices > 0 && faces > 0 && materialCount > 0);
  BYTE* indices = nullptr;
  Check(SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices)));
  const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  for (DWORD i = 0; i < faces * 3; ++i) {
    const DWORD v = wide ? reinterpret_cast<const std::uint32_t*>(indices)[i]
                         : reinterpret_cast<const std::uint16_t*>(indices)[i];
    Check(v < vertices);
  }
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  Check(SUCCEEDED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes)));
  for (DWORD f = 0; f < faces; ++f) Check(attributes[f] < materialCount);
  mesh->UnlockAttributeBuffer();
}

// The compressed file around body: blocks of blockSize, each deflated with
// the previous output as its dictionary.
std::string Compress(const char* header, const std::uint8_t* body, std::size_t size,
                     std::size_t blockSize) {
  std::string out(header, 16);
  const std::uint32_t total = static_cast<std::uint32_t>(size + 16);
  out.append(reinterpret_cast<const char*>(&total), 4);
  for (std::size_t at = 0; at < size; at += blockSize) {
    const std::size_t n = size - at < blockSize ? size - at : blockSize;
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    if (at > 0) {
      const std::size_t dict = at < 32768 ? at : 32768;
      deflateSetDictionary(&z, body + at - dict, static_cast<uInt>(dict));
    }
    std::string packed(deflateBound(&z, n), '\0');
    z.next_in = const_cast<Bytef*>(body + at);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    const std::uint16_t sizes[2] = {static_cast<std::uint16_t>(n),
                                    static_cast<std::uint16_t>(packed.size() + 2)};
    out.append(reinterpret_cast<const char*>(sizes), 4);
    out += "CK" + packed;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  std::string packed;
  if (size >= 1 && (size < 4 || std::memcmp(data, "xof ", 4) != 0)) {
    const std::size_t blockSize = 64 + (data[0] & 0x7F) * 256;
    packed = Compress((data[0] & 0x80) ? "xof 0303bzip0032" : "xof 0303tzip0032", data + 1,
                      size - 1, blockSize > 32768 ? 32768 : blockSize);
    data = reinterpret_cast<const std::uint8_t*>(packed.data());
    size = packed.size();
  }
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  DWORD count = 0;
  const HRESULT hr = D3DXLoadMeshFromXInMemory(data, static_cast<DWORD>(size), D3DXMESH_SYSTEMMEM,
                                               nullptr, &adjacency, &materials, &count, &mesh);
  if (FAILED(hr)) {
    Check(!mesh && !materials && !adjacency);
    return 0;
  }
  CheckMesh(mesh, count);
  Check(adjacency->GetBufferSize() == mesh->GetNumFaces() * 3 * sizeof(DWORD));
  const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  const char* end =
      static_cast<const char*>(materials->GetBufferPointer()) + materials->GetBufferSize();
  for (DWORD i = 0; i < count; ++i) {
    const char* name = records[i].pTextureFilename;
    if (name) {
      while (name < end && *name) ++name;
      Check(name < end);
    }
  }
  ID3DXMesh* clone = nullptr;
  if (SUCCEEDED(mesh->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, nullptr, &clone))) {
    CheckMesh(clone, count);
    clone->Release();
  }
  mesh->Release();
  materials->Release();
  adjacency->Release();
  return 0;
}
