// Validation of a mesh's records against each other: face indices within the
// vertices, normal faces matching the mesh's faces corner for corner, one
// coordinate pair per vertex, colour and material indices within range.
#include "mesh_part_reader.h"

#include "d3dx8/errors.h"

namespace vx::xfile {
namespace {

// A bounds-checked walk over a node's words.
class Cursor {
 public:
  explicit Cursor(const Words& words) : w_(words) {}
  bool Take(std::uint32_t* v) {
    if (at_ >= w_.size()) return false;
    *v = w_[at_++];
    return true;
  }
  // Points at count words and steps past them.
  bool Span(std::uint64_t count, const std::uint32_t** p) {
    if (count > w_.size() - at_) return false;
    *p = w_.data() + at_;
    at_ += static_cast<std::size_t>(count);
    return true;
  }
  const std::uint32_t* Here() const { return w_.data() + at_; }
  std::size_t Left() const { return w_.size() - at_; }
  void Skip(std::size_t n) { at_ += n; }

 private:
  const Words& w_;
  std::size_t at_ = 0;
};

// Faces as written: a count n, then n faces of a corner count and that many
// indices below limit. Leaves the faces where they are; counts the corners.
bool ReadFaces(Cursor& c, std::uint32_t limit, std::uint32_t* faceCount,
               const std::uint32_t** faces, std::size_t* corners) {
  if (!c.Take(faceCount)) return false;
  const std::uint32_t* w = c.Here();
  const std::size_t left = c.Left();
  std::size_t at = 0, total = 0;
  for (std::uint32_t f = 0; f < *faceCount; ++f) {
    if (at >= left) return false;
    const std::uint32_t k = w[at++];
    if (k > left - at) return false;
    for (std::uint32_t i = 0; i < k; ++i)
      if (w[at + i] >= limit) return false;
    at += k;
    total += k;
  }
  *faces = w;
  *corners = total;
  c.Skip(at);
  return true;
}

bool ReadNormals(const Node& node, MeshParts* parts) {
  Cursor c(node.words);
  if (!c.Take(&parts->normalCount) ||
      !c.Span(static_cast<std::uint64_t>(parts->normalCount) * 3, &parts->normals))
    return false;
  std::uint32_t faceCount;
  std::size_t corners;
  if (!ReadFaces(c, parts->normalCount, &faceCount, &parts->normalFaces, &corners)) return false;
  // As many faces as the mesh, each with the same number of corners.
  if (faceCount != parts->faceCount || corners != parts->cornerTotal) return false;
  std::size_t at = 0;
  for (std::uint32_t f = 0; f < faceCount; ++f) {
    const std::uint32_t k = parts->faces[at];
    if (parts->normalFaces[at] != k) return false;
    at += 1 + static_cast<std::size_t>(k);
  }
  return true;
}

bool ReadTexcoords(const Node& node, MeshParts* parts) {
  Cursor c(node.words);
  std::uint32_t n;
  if (!c.Take(&n) || n < parts->vertexCount) return false;
  return c.Span(static_cast<std::uint64_t>(n) * 2, &parts->texcoords);
}

bool ReadColors(const Node& node, MeshParts* parts) {
  Cursor c(node.words);
  if (!c.Take(&parts->colorCount) ||
      !c.Span(static_cast<std::uint64_t>(parts->colorCount) * 5, &parts->colors))
    return false;
  for (std::uint32_t k = 0; k < parts->colorCount; ++k)
    if (parts->ColorIndex(k) >= parts->vertexCount) return false;
  return true;
}

bool ReadMaterialList(const Node& node, MeshParts* parts) {
  Cursor c(node.words);
  if (!c.Take(&parts->materialCount) || !c.Take(&parts->faceIndexCount) ||
      !c.Span(parts->faceIndexCount, &parts->faceIndexes))
    return false;
  if (parts->materialCount == 0) return true;  // treated as no list
  const std::size_t used =
      parts->faceIndexCount < parts->faceCount ? parts->faceIndexCount : parts->faceCount;
  for (std::size_t f = 0; f < used; ++f)
    if (parts->faceIndexes[f] >= parts->materialCount) return false;
  return true;
}

}  // namespace

HRESULT ReadMeshParts(const Tree& tree, int meshNode, MeshParts* parts) {
  const Node& mesh = tree.nodes[meshNode];
  Cursor c(mesh.words);
  if (!c.Take(&parts->vertexCount) ||
      !c.Span(static_cast<std::uint64_t>(parts->vertexCount) * 3, &parts->positions))
    return D3DXERR_INVALIDDATA;
  if (!ReadFaces(c, parts->vertexCount, &parts->faceCount, &parts->faces, &parts->cornerTotal))
    return D3DXERR_INVALIDDATA;

  // The first record of each kind counts.
  bool normals = false, texcoords = false, colors = false, materials = false;
  for (int ch = mesh.firstChild; ch >= 0; ch = tree.nodes[ch].nextSibling) {
    const Node& n = tree.nodes[ch];
    if (n.isReference) continue;
    bool ok = true;
    if (n.kind == Kind::MeshNormals && !normals) {
      normals = parts->hasNormals = true;
      ok = ReadNormals(n, parts);
    } else if (n.kind == Kind::MeshTextureCoords && !texcoords) {
      texcoords = parts->hasTexcoords = true;
      ok = ReadTexcoords(n, parts);
    } else if (n.kind == Kind::MeshVertexColors && !colors) {
      colors = parts->hasColors = true;
      ok = ReadColors(n, parts);
    } else if (n.kind == Kind::MeshMaterialList && !materials) {
      materials = true;
      parts->materialList = ch;
      ok = ReadMaterialList(n, parts);
    }
    if (!ok) return D3DXERR_INVALIDDATA;
  }
  return S_OK;
}

}  // namespace vx::xfile
