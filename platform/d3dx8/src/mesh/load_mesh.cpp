// D3DXLoadMeshFromX and its in-memory twin: header, optional inflation,
// parsing of the text or binary body, merging, then the mesh object and the
// material and adjacency buffers.
#include <d3d8/no_init.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "adjacency.h"
#include "binary_source.h"
#include "d3dx8/mesh.h"
#include "mesh_builder.h"
#include "mesh_object.h"
#include "object_parser.h"
#include "text_source.h"
#include "win32/paths.h"
#include "xfile_format.h"

namespace vx {
namespace {

// Turns the bytes of an .x file into a mesh object, with optional material and adjacency buffers.
// D3DXLoadMeshFromX reads the file first; both entry points then meet in LoadChecked, which clears
// the outputs and turns allocation exceptions into error codes. Load does the work in order:
// header, inflation, parsing into a tree, building, packing, upload, buffers. Input that is no
// longer needed is freed along the way to keep peak memory low. The outputs are filled only after
// the last stage has succeeded, so a failed load hands out no object.
HRESULT ParseBody(const std::uint8_t* body, std::size_t size, const xfile::Header& header,
                  xfile::Tree* tree) {
  xfile::TemplateTable table;
  bool ok;
  if (header.form == xfile::Form::Text || header.form == xfile::Form::CompressedText) {
    xfile::TextSource source(reinterpret_cast<const char*>(body),
                             reinterpret_cast<const char*>(body) + size);
    ok = xfile::ObjectParser<xfile::TextSource>(source, table, *tree).ParseFile();
  } else {
    xfile::BinarySource source(body, body + size, header.doubles);
    ok = xfile::ObjectParser<xfile::BinarySource>(source, table, *tree).ParseFile();
  }
  return ok ? S_OK : D3DXERR_INVALIDDATA;
}

// Position is always present, and each optional part adds its flag. The result must describe the
// byte layout the vertices already have, since Pack moves them unconverted.
DWORD FvfOf(const xfile::BuiltMesh& built) {
  DWORD fvf = D3DFVF_XYZ;
  if (built.hasNormals) fvf |= D3DFVF_NORMAL;
  if (built.hasColors) fvf |= D3DFVF_DIFFUSE;
  if (built.hasTexcoords) fvf |= D3DFVF_TEX1;
  return fvf;
}

// Moves vertices and attributes out of built but leaves the materials, so adjacency must be
// computed before this call, while the material buffer may be made after it.
MeshData Pack(xfile::BuiltMesh& built, DWORD options) {
  MeshData d;
  d.fvf = FvfOf(built);
  d.vertexCount = static_cast<std::uint32_t>(built.vertexCount);
  // There is one attribute per face, so their number is the face count.
  d.faceCount = static_cast<std::uint32_t>(built.attributes.size());
  // 16-bit indices while every index fits below 0xFFFF.
  const bool wide = (options & D3DXMESH_32BIT) || d.vertexCount > 0xFFFF;
  // Records the index width really used. 0xFFFF vertices end at index 0xFFFE and can stay 16-bit;
  // 0x10000 vertices set the 32-bit flag even if the caller did not ask for it.
  d.options = options | (wide ? D3DXMESH_32BIT : 0);
  d.vertices = std::move(built.vertices);  // already in the format's layout
  d.indices.resize(built.indices.size() * (wide ? 4 : 2));
  if (wide) {
    std::memcpy(d.indices.data(), built.indices.data(), d.indices.size());
  } else {
    std::uint16_t* p = reinterpret_cast<std::uint16_t*>(d.indices.data());
    for (std::uint32_t i : built.indices) *p++ = static_cast<std::uint16_t>(i);
  }
  d.attributes = std::move(built.attributes);
  return d;
}

// Lays out one block: all records first, then the texture names, each ending in a zero byte. Two
// materials with the single name a.bmp take two records plus 6 bytes. The name pointers aim into
// the same block, so they last only as long as the buffer.
HRESULT MakeMaterialBuffer(const xfile::BuiltMesh& built, ID3DXBuffer** out) {
  const std::size_t count = built.materials.size();
  std::size_t size = count * sizeof(D3DXMATERIAL);
  for (const xfile::BuiltMaterial& m : built.materials)
    if (m.hasTexture) size += m.texture.size() + 1;
  // Buffer sizes are DWORDs, and the cast below would cut a larger size short.
  if (size > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), out);
  if (FAILED(hr)) return hr;
  auto* records = static_cast<D3DXMATERIAL*>((*out)->GetBufferPointer());
  char* names = reinterpret_cast<char*>(records + count);
  for (std::size_t i = 0; i < count; ++i) {
    const xfile::BuiltMaterial& m = built.materials[i];
    records[i].MatD3D = m.material;
    records[i].pTextureFilename = nullptr;
    if (m.hasTexture) {
      std::memcpy(names, m.texture.data(), m.texture.size());
      names[m.texture.size()] = '\0';
      records[i].pTextureFilename = names;
      names += m.texture.size() + 1;
    }
  }
  return S_OK;
}

HRESULT MakeAdjacencyBuffer(const std::vector<std::uint32_t>& adjacency, ID3DXBuffer** out) {
  const std::size_t bytes = adjacency.size() * sizeof(DWORD);
  if (bytes > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes), out);
  if (SUCCEEDED(hr)) std::memcpy((*out)->GetBufferPointer(), adjacency.data(), bytes);
  return hr;
}

// owner, when given, holds data and is emptied as soon as the bytes are no
// longer read, so the merge can reuse their memory.
HRESULT Load(const std::uint8_t* data, std::size_t size, NoInitVector<std::uint8_t>* owner,
             DWORD options, IDirect3DDevice8* device, ID3DXBuffer** adjacency,
             ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh) {
  if (size > kMaxXFileBytes) return D3DXERR_INVALIDDATA;
  xfile::Header header;
  HRESULT hr = xfile::ParseHeader(data, size, &header);
  if (FAILED(hr)) return hr;
  const std::uint8_t* body = data + xfile::kHeaderBytes;
  std::size_t bodySize = size - xfile::kHeaderBytes;
  NoInitVector<std::uint8_t> inflated;
  if (header.form == xfile::Form::CompressedText || header.form == xfile::Form::CompressedBinary) {
    hr = xfile::InflateBody(body, bodySize, &inflated);
    if (FAILED(hr)) return hr;
    body = inflated.data();
    bodySize = inflated.size();
    // Swapping with an empty vector gives the memory back, which clear would not. data dangles
    // from here on, but body already points into inflated.
    if (owner) NoInitVector<std::uint8_t>().swap(*owner);
  }
  xfile::Tree tree;
  hr = ParseBody(body, bodySize, header, &tree);
  if (FAILED(hr)) return hr;
  // The tree holds copies of everything it needs from the body.
  NoInitVector<std::uint8_t>().swap(inflated);
  if (owner) NoInitVector<std::uint8_t>().swap(*owner);
  xfile::BuiltMesh built;
  hr = xfile::BuildMesh(tree, &built);
  if (FAILED(hr)) return hr;
  tree = xfile::Tree();

  // A system-memory mesh keeps its geometry in plain memory and needs no
  // device; other pools put it into device buffers at once.
  const bool plain = !device || (options & D3DXMESH_SYSTEMMEM) == D3DXMESH_SYSTEMMEM;
  // Adjacency reads the positions, which the mesh object then takes over.
  std::vector<std::uint32_t> adjacencyWords;
  if (adjacency) adjacencyWords = xfile::ComputeAdjacency(built);
  Mesh* object = new Mesh(Pack(built, options), device);
  if (!plain) {
    hr = object->UploadToDevice();
    if (FAILED(hr)) {
      // *mesh is not set yet, so the reference is still held here and has to be dropped.
      object->Release();
      return hr;
    }
  }
  ID3DXBuffer* materialBuffer = nullptr;
  ID3DXBuffer* adjacencyBuffer = nullptr;
  // Made even when the caller wants no materials, and released below in that case. Pack left
  // built.materials in place for it.
  hr = MakeMaterialBuffer(built, &materialBuffer);
  if (SUCCEEDED(hr) && adjacency) hr = MakeAdjacencyBuffer(adjacencyWords, &adjacencyBuffer);
  // adjacencyBuffer is null on each path that fails, so only the other two objects need releasing.
  if (FAILED(hr)) {
    if (materialBuffer) materialBuffer->Release();
    object->Release();
    return hr;
  }
  *mesh = object;
  if (adjacency) *adjacency = adjacencyBuffer;
  if (materials) {
    *materials = materialBuffer;
  } else {
    materialBuffer->Release();
  }
  if (materialCount) *materialCount = static_cast<DWORD>(built.materials.size());
  return S_OK;
}

// Reads a whole file, refusing anything above the size bound before reading.
HRESULT ReadFile(const std::string& path, NoInitVector<std::uint8_t>* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return E_FAIL;
  struct stat st;
  HRESULT hr = S_OK;
  // Tests the open descriptor, not the path, so the file checked is the file read. Only regular
  // files pass, because st_size is taken as the length to read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    hr = E_FAIL;
  } else if (static_cast<std::uint64_t>(st.st_size) > kMaxXFileBytes) {
    hr = D3DXERR_INVALIDDATA;
  } else {
    // bad_alloc is caught here, inside the function, so that the descriptor is still closed.
    try {
      bytes->resize(static_cast<std::size_t>(st.st_size));
      std::size_t done = 0;
      while (done < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
        // read may return less than asked, so the loop goes on from done. 0 means the file ended
        // before its stated size and is an error, while EINTR only repeats the call.
        if (n <= 0) {
          if (n < 0 && errno == EINTR) continue;
          hr = E_FAIL;
          break;
        }
        done += static_cast<std::size_t>(n);
      }
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  ::close(fd);
  return hr;
}

HRESULT LoadChecked(const BYTE* data, DWORD size, NoInitVector<std::uint8_t>* owner, DWORD options,
                    IDirect3DDevice8* device, ID3DXBuffer** adjacency, ID3DXBuffer** materials,
                    DWORD* materialCount, ID3DXMesh** mesh) {
  // Null data passes only with size 0, which is what an empty vector may supply.
  if (!mesh || (!data && size)) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  if (adjacency) *adjacency = nullptr;
  if (materials) *materials = nullptr;
  if (materialCount) *materialCount = 0;
  try {
    return Load(data, size, owner, options, device, adjacency, materials, materialCount, mesh);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    // Thrown when a container is asked for more than its maximum size; reported like any other
    // failed allocation.
    return E_OUTOFMEMORY;
  }
}

}  // namespace
}  // namespace vx

HRESULT D3DXLoadMeshFromXInMemory(const BYTE* data, DWORD size, DWORD options,
                                  IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                                  ID3DXBuffer** materials, DWORD* materialCount, ID3DXMesh** mesh) {
  // The bytes belong to the caller, so no owner is passed and Load does not free them early.
  return vx::LoadChecked(data, size, nullptr, options, device, adjacency, materials, materialCount,
                         mesh);
}

HRESULT D3DXLoadMeshFromX(LPCSTR path, DWORD options, IDirect3DDevice8* device,
                          ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* materialCount,
                          ID3DXMesh** mesh) {
  if (!path || !mesh) return D3DERR_INVALIDCALL;
  *mesh = nullptr;
  vx::NoInitVector<std::uint8_t> bytes;
  HRESULT hr;
  try {
    hr = vx::ReadFile(vx::win32::MapPath(path), &bytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  // Passing bytes as the owner as well lets Load free the file's memory once it has been inflated
  // or parsed.
  return vx::LoadChecked(bytes.data(), static_cast<DWORD>(bytes.size()), &bytes, options, device,
                         adjacency, materials, materialCount, mesh);
}
