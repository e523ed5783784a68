// Gathers the facts meshinfo prints from the mesh object and its materials.
#include "mesh_report.h"

#include <win32/files.h>
#include <win32/paths.h>
#include <win32/registry.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace vx::meshinfo {
namespace {

// Turns a loaded mesh into "key: value" lines. Report reads the counts and vertex format from the
// mesh, scans its locked vertex buffer for the bounding box, then adds three lines per material.
// Whether a texture is found is decided by opening it: Locate tries the name as given, then the
// Media folder taken from the registry. FormOf stands apart and reads the encoding from the file,
// since Report receives the format word as an argument.
std::string Line(const std::string& key, const std::string& value) {
  return key + ": " + value + "\n";
}

std::string Floats(const float* v, int n) {
  std::string s;
  char buf[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%s%g", i ? " " : "", static_cast<double>(v[i]));
    s += buf;
  }
  return s;
}

const char* YesNo(bool b) {
  return b ? "yes" : "no";
}

// Opens for reading with read sharing, as the screensaver's lookup does.
bool Opens(const std::string& path) {
  const HANDLE h =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// The registry value naming the DirectX folder plus "\Media\", or empty.
std::string MediaFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return "";
  BYTE value[MAX_PATH] = {};
  DWORD size = sizeof value;
  const LONG rc = RegQueryValueExA(key, "DX8SDK Samples Path", nullptr, nullptr, value, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return "";
  // The query has set size to the number of bytes stored. A registry string need not end in a
  // zero, so strnlen stops at the terminator or at size, whichever comes first.
  const std::string folder(reinterpret_cast<const char*>(value),
                           strnlen(reinterpret_cast<const char*>(value), size));
  return folder + "\\Media\\";
}

}  // namespace

std::string FormOf(const std::string& path) {
  std::ifstream in(vx::win32::MapPath(path.c_str()), std::ios::binary);
  char header[16] = {};
  if (!in.read(header, sizeof header)) return "unknown";
  // The header of an .x file is sixteen characters, such as "xof 0303txt 0032"; the four at offset
  // 8 give the encoding, padded with a space.
  const std::string form(header + 8, 4);
  if (form == "txt ") return "text";
  if (form == "bin ") return "binary";
  if (form == "tzip" || form == "bzip") return "compressed";
  return "unknown";
}

std::string Locate(const std::string& name) {
  if (Opens(name)) return name;
  const std::string inMedia = MediaFolder() + name;
  // The length must stay below MAX_PATH to leave room for the terminator. Without a registry value
  // the folder is empty, and this tries the plain name a second time.
  if (inMedia.size() < MAX_PATH && Opens(inMedia)) return inMedia;
  return "";
}

bool TextureFound(const char* name) {
  return !Locate(name).empty();
}

std::string Report(const std::string& form, ID3DXMesh* mesh, const D3DXMATERIAL* materials,
                   DWORD materialCount) {
  const DWORD fvf = mesh->GetFVF();
  std::string out;
  out += Line("format", form);
  out += Line("vertices", std::to_string(mesh->GetNumVertices()));
  out += Line("faces", std::to_string(mesh->GetNumFaces()));
  out += Line("subsets", std::to_string(materialCount));
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%03x", static_cast<unsigned>(fvf));
  out += Line("fvf", hex);
  out += Line("normals", YesNo(fvf & D3DFVF_NORMAL));
  out += Line("texcoords", YesNo((fvf & D3DFVF_TEXCOUNT_MASK) != 0));
  out += Line("colors", YesNo(fvf & D3DFVF_DIFFUSE));

  float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
  BYTE* vertices = nullptr;
  if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
    // The vertex size follows from the format flags: 12 bytes of position, 12 for a normal, 4 for
    // a colour and 8 for each texture coordinate pair. A format of 0x112 has a normal and one
    // pair, so 12 + 12 + 8 = 32.
    const UINT stride = 12 + ((fvf & D3DFVF_NORMAL) ? 12 : 0) + ((fvf & D3DFVF_DIFFUSE) ? 4 : 0) +
                        8 * ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
      float p[3];
      // The position comes first in a vertex, so its three floats are at the start of each stride.
      std::memcpy(p, vertices + static_cast<std::size_t>(v) * stride, sizeof p);
      for (int a = 0; a < 3; ++a) {
        lo[a] = p[a] < lo[a] ? p[a] : lo[a];
        hi[a] = p[a] > hi[a] ? p[a] : hi[a];
      }
    }
    mesh->UnlockVertexBuffer();
  }
  out += Line("bounds", Floats(lo, 3) + " " + Floats(hi, 3));

  for (DWORD i = 0; i < materialCount; ++i) {
    const std::string key = "material." + std::to_string(i) + ".";
    const D3DCOLORVALUE& d = materials[i].MatD3D.Diffuse;
    const float diffuse[4] = {d.r, d.g, d.b, d.a};
    out += Line(key + "diffuse", Floats(diffuse, 4));
    const char* texture = materials[i].pTextureFilename;
    out += Line(key + "texture", texture ? texture : "none");
    // The null test must come first, because TextureFound builds a std::string from the pointer.
    out += Line(key + "texture_found", YesNo(texture && TextureFound(texture)));
  }
  return out;
}

}  // namespace vx::meshinfo
