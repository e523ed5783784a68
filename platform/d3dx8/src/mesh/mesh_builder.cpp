// Merging: every mesh of the file in file order, each moved by the transforms
// of the frames around it (p * M_child * M_parent).
#include "mesh_builder.h"

#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "d3dx8/errors.h"
#include "d3dx8/math.h"
#include "mesh_part_reader.h"

namespace vx::xfile {
namespace {

// Flattens a parsed object tree into one set of vertices, indices and face attributes. BuildMesh
// makes a Merger, whose Run indexes the materials that can be referred to, fixes one vertex format
// for the whole result, then walks frames and meshes in file order. AddMeshNode appends a mesh's
// materials before AppendGeometry appends its vertices and triangles. The steps share out_, whose
// stride and offsets must be settled before the first vertex goes in, because appended vertices
// are not converted afterwards.
class Merger {
 public:
  Merger(const Tree& tree, BuiltMesh* out) : tree_(tree), out_(out) {}

  HRESULT Run() {
    // Top-level names go in first: emplace keeps an entry already there, so a material at the root
    // wins over a nested one of the same name, even one that comes earlier in the file.
    for (int c = tree_.nodes[0].firstChild; c >= 0; c = tree_.nodes[c].nextSibling) {
      const Node& n = tree_.nodes[c];
      if (n.kind == Kind::Material && !n.name.empty()) namedMaterials_.emplace(n.name, c);
    }
    IndexNamedMaterials(0);
    ChooseFormat();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    for (int c = tree_.nodes[0].firstChild; c >= 0; c = tree_.nodes[c].nextSibling) {
      const Node& n = tree_.nodes[c];
      HRESULT hr = S_OK;
      if (n.kind == Kind::Frame) hr = WalkFrame(c, identity);
      if (n.kind == Kind::Mesh) hr = AddMeshNode(c, identity);
      if (FAILED(hr)) return hr;
    }
    if (out_->vertexCount == 0 || out_->indices.empty()) return D3DXERR_INVALIDDATA;
    return S_OK;
  }

 private:
  // Materials inside material lists can be named and referred to as well.
  void IndexNamedMaterials(int node) {
    for (int c = tree_.nodes[node].firstChild; c >= 0; c = tree_.nodes[c].nextSibling) {
      const Node& n = tree_.nodes[c];
      if (n.isReference) continue;
      if (n.kind == Kind::Material && !n.name.empty() && node != 0)
        namedMaterials_.emplace(n.name, c);
      if (n.kind == Kind::Material && n.hasGuid) guidMaterials_.emplace(n.guid.bytes, c);
      IndexNamedMaterials(c);
    }
  }

  // The vertex format is known before any vertex is written: a component
  // is there when any mesh that adds geometry has its record. Meshes are
  // found as the merge finds them; one whose records do not hold together
  // fails the merge, whatever the format.
  void ChooseFormat() {
    for (int c = tree_.nodes[0].firstChild; c >= 0; c = tree_.nodes[c].nextSibling) {
      const Node& n = tree_.nodes[c];
      if (n.kind == Kind::Frame) ScanFrame(c, 0);
      if (n.kind == Kind::Mesh) ScanMesh(n);
    }
    // With normals and coordinates but no colours, normalAt is 12, uvAt is 24, stride is 32 and
    // colorAt stays -1.
    std::uint32_t at = 12;
    if (out_->hasNormals) out_->normalAt = static_cast<int>(at), at += 12;
    if (out_->hasColors) out_->colorAt = static_cast<int>(at), at += 4;
    if (out_->hasTexcoords) out_->uvAt = static_cast<int>(at), at += 8;
    out_->stride = at;
  }
  void ScanFrame(int frame, int depth) {
    if (depth > kMaxDepth) return;
    for (int c = tree_.nodes[frame].firstChild; c >= 0; c = tree_.nodes[c].nextSibling) {
      const Node& n = tree_.nodes[c];
      if (n.isReference) continue;
      if (n.kind == Kind::Mesh) ScanMesh(n);
      if (n.kind == Kind::Frame) ScanFrame(c, depth + 1);
    }
  }
  void ScanMesh(const Node& mesh) {
    // Vertex count, positions, face count: a mesh without both adds nothing.
    const Words& w = mesh.words;
    if (w.empty() || w[0] == 0) return;
    // 64-bit arithmetic keeps a huge vertex count from wrapping to a small position. With 8
    // vertices, words 1 to 24 are positions and word 25 is the face count.
    const std::uint64_t faceCountAt = 1 + static_cast<std::uint64_t>(w[0]) * 3;
    if (faceCountAt >= w.size() || w[faceCountAt] == 0) return;
    for (int c = mesh.firstChild; c >= 0; c = tree_.nodes[c].nextSibling) {
      const Node& n = tree_.nodes[c];
      if (n.isReference) continue;
      if (n.kind == Kind::MeshNormals) out_->hasNormals = true;
      if (n.kind == Kind::MeshTextureCoords) out_->hasTexcoords = true;
      if (n.kind == Kind::MeshVertexColors) out_->hasColors = true;
    }
  }

  // Points are row vectors, so the frame's own matrix applies before the parent's. With a parent
  // that scales by 2 and a frame that moves x by 3, a point at x = 1 ends at (1 + 3) * 2 = 8.
  HRESULT WalkFrame(int frame, const D3DXMATRIX& parent) {
    // Transforms apply to what follows them; a second one multiplies onto the first.
    D3DXMATRIX local;
    D3DXMatrixIdentity(&local);
    for (int c = tree_.nodes[frame].firstChild; c >= 0; c = tree_.nodes[c].nextSibling) {
      const Node& n = tree_.nodes[c];
      if (n.isReference) continue;  // a mesh is placed once, where it is defined
      HRESULT hr = S_OK;
      D3DXMATRIX combined;
      switch (n.kind) {
        case Kind::FrameTransformMatrix: {
          if (n.words.size() != 16) return D3DXERR_INVALIDDATA;
          D3DXMATRIX m;
          std::memcpy(&m.m[0][0], n.words.data(), sizeof(float) * 16);
          D3DXMatrixMultiply(&local, &local, &m);
          break;
        }
        case Kind::Mesh:
          hr = AddMeshNode(c, *D3DXMatrixMultiply(&combined, &local, &parent));
          break;
        case Kind::Frame:
          hr = WalkFrame(c, *D3DXMatrixMultiply(&combined, &local, &parent));
          break;
        default:
          break;
      }
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }

  // Gives the target's node index for a reference, -1 when the node is itself a material, and -2
  // when it is neither or the target is unknown. The GUID serves only references without a name; a
  // name that is not found does not fall back to it.
  int ResolveMaterial(const Node& n) const {
    if (!n.isReference) return n.kind == Kind::Material ? -1 : -2;
    if (!n.name.empty()) {
      const auto it = namedMaterials_.find(n.name);
      return it == namedMaterials_.end() ? -2 : it->second;
    }
    const auto it = guidMaterials_.find(n.guid.bytes);
    return it == guidMaterials_.end() ? -2 : it->second;
  }

  HRESULT AddMeshNode(int node, const D3DXMATRIX& matrix) {
    MeshParts parts;
    HRESULT hr = ReadMeshParts(tree_, node, &parts);
    if (FAILED(hr)) return hr;
    if (parts.vertexCount == 0 || parts.faceCount == 0) return S_OK;  // adds nothing

    // Material list first: its records decide the attribute of every face.
    std::uint32_t attributeBase;
    std::vector<int> materialNodes;
    if (parts.materialList >= 0 && parts.materialCount > 0) {
      for (int c = tree_.nodes[parts.materialList].firstChild; c >= 0;
           c = tree_.nodes[c].nextSibling) {
        const int target = ResolveMaterial(tree_.nodes[c]);
        if (target == -2) return D3DXERR_INVALIDDATA;
        materialNodes.push_back(target == -1 ? c : target);
      }
      // Fewer records than declared fail. Surplus ones are dropped, though each must still have
      // resolved above.
      if (materialNodes.size() < parts.materialCount) return D3DXERR_INVALIDDATA;
      materialNodes.resize(parts.materialCount);
      // Face material numbers are local to the mesh, so they are shifted by the materials already
      // merged. If the first mesh brought 3, the second starts at 3 and its material 1 becomes
      // attribute 4.
      attributeBase = static_cast<std::uint32_t>(out_->materials.size());
      for (int m : materialNodes) out_->materials.push_back(MaterialFromNode(m));
    } else {
      // Meshes without a material list share one default entry, added when the first of them is
      // met.
      if (defaultMaterial_ < 0) {
        defaultMaterial_ = static_cast<int>(out_->materials.size());
        out_->materials.push_back(DefaultMaterial());
      }
      attributeBase = static_cast<std::uint32_t>(defaultMaterial_);
    }

    return AppendGeometry(parts, matrix, attributeBase);
  }

  BuiltMaterial MaterialFromNode(int node) const {
    const Node& n = tree_.nodes[node];
    BuiltMaterial b = DefaultMaterial();
    // The words hold raw float bits, hence memcpy. A short record leaves the remaining values at
    // zero.
    float f[11] = {};
    for (std::size_t i = 0; i < 11 && i < n.words.size(); ++i)
      std::memcpy(&f[i], &n.words[i], sizeof(float));
    D3DMATERIAL8& m = b.material;
    m.Diffuse = {f[0], f[1], f[2], f[3]};
    m.Power = f[4];
    m.Specular = {f[5], f[6], f[7], 1.0f};
    m.Emissive = {f[8], f[9], f[10], 1.0f};
    m.Ambient = {0, 0, 0, 1.0f};
    for (int c = n.firstChild; c >= 0; c = tree_.nodes[c].nextSibling) {
      const Node& t = tree_.nodes[c];
      if (t.kind == Kind::TextureFilename && !t.isReference && !t.strings.empty()) {
        b.hasTexture = true;
        b.texture = std::string(t.strings[0]);
        break;
      }
    }
    return b;
  }

  HRESULT AppendGeometry(const MeshParts& parts, const D3DXMATRIX& matrix,
                         std::uint32_t attributeBase);

  const Tree& tree_;
  BuiltMesh* out_;
  // The keys are views, so the storage behind the node names must outlive the Merger.
  std::unordered_map<std::string_view, int> namedMaterials_;
  std::map<std::array<std::uint8_t, 16>, int> guidMaterials_;  // the first of each GUID
  int defaultMaterial_ = -1;
};

float FiniteOr(float v, float fallback) {
  return std::isfinite(v) ? v : fallback;
}

// Clamps to 0..255 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
std::uint32_t ColorByte(float v) {
  if (!(v > 0.0f)) return 0;  // NaN too
  if (v >= 1.0f) return 255;
  return static_cast<std::uint32_t>(static_cast<double>(v) * 255.0 + 0.5);
}

// Works in passes: positions with default components, then coordinates and colours, then faces.
// Coordinates and colours must be in place before the faces, because a vertex split for another
// normal copies the bytes of its original. Slots number vertices within this mesh; adding base
// gives the merged number.
HRESULT Merger::AppendGeometry(const MeshParts& parts, const D3DXMATRIX& matrix,
                               std::uint32_t attributeBase) {
  const std::uint32_t n = parts.vertexCount;
  const std::size_t base = out_->vertexCount;
  const std::size_t stride = out_->stride;
  const int normalAt = out_->normalAt, colorAt = out_->colorAt, uvAt = out_->uvAt;
  out_->vertices.resize((base + n) * stride);
  std::uint8_t* v = out_->vertices.data() + base * stride;
  static constexpr float kZeros[3] = {0, 0, 0};
  static constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
  for (std::uint32_t i = 0; i < n; ++i) {
    D3DXVECTOR3 p(parts.Position(i, 0), parts.Position(i, 1), parts.Position(i, 2));
    // The transform divides by w, so even finite input can give an infinite or NaN position, which
    // fails the merge.
    D3DXVec3TransformCoord(&p, &p, &matrix);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      return D3DXERR_INVALIDDATA;
    std::uint8_t* d = v + i * stride;
    std::memcpy(d, &p, 12);
    // The format covers the whole merge, so this mesh may lack a component that another has. Its
    // vertices then keep these values.
    if (normalAt >= 0) std::memcpy(d + normalAt, kZeros, 12);
    if (colorAt >= 0) std::memcpy(d + colorAt, &kWhite, 4);
    if (uvAt >= 0) std::memcpy(d + uvAt, kZeros, 8);
  }
  out_->vertexCount += n;
  if (parts.hasTexcoords) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const float uv[2] = {FiniteOr(parts.Texcoord(i, 0), 0), FiniteOr(parts.Texcoord(i, 1), 0)};
      std::memcpy(v + i * stride + uvAt, uv, 8);
    }
  }
  if (parts.hasColors) {
    for (std::uint32_t k = 0; k < parts.colorCount; ++k) {
      // If two records name the same vertex, the later one wins. Red 1, green 0.5, blue 0 and
      // alpha 1 pack to 0xFFFF8000.
      const std::uint32_t target = parts.ColorIndex(k);
      const std::uint32_t color =
          ColorByte(parts.ColorValue(k, 3)) << 24 | ColorByte(parts.ColorValue(k, 0)) << 16 |
          ColorByte(parts.ColorValue(k, 1)) << 8 | ColorByte(parts.ColorValue(k, 2));
      std::memcpy(v + target * stride + colorAt, &color, 4);
    }
  }

  // Fans from the first corner; faces of fewer than three corners add nothing.
  std::size_t triangles = 0;
  std::uint32_t widest = 0;
  // Each face is a corner count followed by that many vertex numbers. For 3,0,1,2,4,0,1,2,3 the
  // faces start at 0 and 4, giving 1 + 2 = 3 triangles and a widest face of 4. Counting first lets
  // the output be sized once, so the write pointers taken below stay valid.
  for (std::size_t f = 0, at = 0; f < parts.faceCount; ++f) {
    const std::uint32_t k = parts.faces[at];
    if (k >= 3) triangles += k - 2;
    if (k > widest) widest = k;
    at += 1 + static_cast<std::size_t>(k);
  }
  const std::size_t indexAt = out_->indices.size(), attributeAt = out_->attributes.size();
  out_->indices.resize(indexAt + triangles * 3);
  out_->attributes.resize(attributeAt + triangles);
  std::uint32_t* index = out_->indices.data() + indexAt;
  std::uint32_t* attributeOut = out_->attributes.data() + attributeAt;

  // Per corner of the face at hand: the merged vertex it uses.
  std::vector<std::uint32_t> slots(widest);
  std::vector<D3DXVECTOR3> normals;
  // The normal each slot carries (kNone: none yet), and a chain of its
  // copies, made at the first copy.
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  NoInitVector<std::uint32_t> slotNormal;
  std::vector<std::uint32_t> nextCopy;
  std::vector<std::uint32_t> copyNormal;
  if (parts.hasNormals) {
    normals.resize(parts.normalCount);
    for (std::uint32_t k = 0; k < parts.normalCount; ++k) {
      D3DXVECTOR3 q(parts.Normal(k, 0), parts.Normal(k, 1), parts.Normal(k, 2));
      D3DXVec3TransformNormal(&q, &q, &matrix);
      D3DXVec3Normalize(&q, &q);  // scaling frames would stretch them otherwise
      if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) q = {0, 0, 0};
      normals[k] = q;
    }
    slotNormal.assign(n, kNone);
  }
  // The bitwise test lets equal normals listed under different numbers share one vertex.
  const auto sameNormal = [&](std::uint32_t a, std::uint32_t b) {
    return a == b || std::memcmp(&normals[a], &normals[b], sizeof(D3DXVECTOR3)) == 0;
  };

  for (std::size_t f = 0, at = 0; f < parts.faceCount; ++f) {
    const std::uint32_t k = parts.faces[at];
    const std::uint32_t* corner = parts.faces + at + 1;
    if (parts.hasNormals) {
      // One offset serves both lists, so each normal face must have as many corners as its
      // position face.
      const std::uint32_t* normal = parts.normalFaces + at + 1;
      for (std::uint32_t c = 0; c < k; ++c) {
        const std::uint32_t p = corner[c];
        const std::uint32_t q = normal[c];
        std::uint32_t slot = p;
        // The first normal to reach a position takes the vertex itself; different ones go to
        // copies numbered from n upwards. With n = 4 and normals A, B, C meeting at position 2, A
        // stays in slot 2, B makes slot 4 and C slot 5. The chain runs 2, 4, 5, and copyNormal
        // holds B at 0 and C at 1.
        if (slotNormal[p] == kNone) {
          slotNormal[p] = q;
          std::memcpy(v + p * stride + normalAt, &normals[q], sizeof(float) * 3);
        } else if (!sameNormal(slotNormal[p], q)) {
          if (nextCopy.empty()) nextCopy.assign(n, 0xFFFFFFFFu);
          std::uint32_t link = p;
          slot = 0xFFFFFFFFu;
          // On a miss, link is left at the tail of the chain, where the new copy gets attached.
          while (nextCopy[link] != 0xFFFFFFFFu) {
            link = nextCopy[link];
            if (sameNormal(copyNormal[link - n], q)) {
              slot = link;
              break;
            }
          }
          if (slot == 0xFFFFFFFFu) {
            // A copy keeps the position's colour and coordinates.
            slot = static_cast<std::uint32_t>(out_->vertexCount - base);
            const std::size_t end = out_->vertices.size();
            out_->vertices.resize(end + stride);
            // Growing may move the storage, so v is taken again before it is read.
            v = out_->vertices.data() + base * stride;
            std::memcpy(out_->vertices.data() + end, v + p * stride, stride);
            std::memcpy(out_->vertices.data() + end + normalAt, &normals[q], sizeof(float) * 3);
            ++out_->vertexCount;
            nextCopy.push_back(0xFFFFFFFFu);
            copyNormal.push_back(q);
            nextCopy[link] = slot;
          }
        }
        slots[c] = slot;
      }
    } else {
      for (std::uint32_t c = 0; c < k; ++c) slots[c] = corner[c];
    }
    const std::uint32_t attribute = attributeBase + parts.FaceMaterial(f);
    const std::uint32_t b = static_cast<std::uint32_t>(base);
    // The test i + 1 < k avoids the wrap that k - 1 would have when k is 0. Corners 0, 1, 2, 3
    // give triangles (0, 1, 2) and (0, 2, 3).
    for (std::uint32_t i = 1; i + 1 < k; ++i) {
      *index++ = b + slots[0];
      *index++ = b + slots[i];
      *index++ = b + slots[i + 1];
      *attributeOut++ = attribute;
    }
    at += 1 + static_cast<std::size_t>(k);
  }
  if (out_->vertexCount > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  return S_OK;
}

}  // namespace

// Whatever is not set here stays zero. MaterialFromNode starts from this record too, but
// overwrites its colours and power.
BuiltMaterial DefaultMaterial() {
  BuiltMaterial b;
  b.material = D3DMATERIAL8{};
  b.material.Diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
  b.material.Specular = {0.5f, 0.5f, 0.5f, 0.0f};
  return b;
}

// The caller passes a fresh BuiltMesh: the merge appends to its arrays and does not reset offsets
// or flags. After a failure it can hold part of the result.
HRESULT BuildMesh(const Tree& tree, BuiltMesh* out) {
  if (tree.nodes.empty()) return D3DXERR_INVALIDDATA;
  Merger merger(tree, out);
  return merger.Run();
}

}  // namespace vx::xfile
