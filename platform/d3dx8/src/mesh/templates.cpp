// The template table: lookup, the standard templates, and the kinds of object
// the mesh loader interprets (checked against the standard layouts, so a file
// that redeclares one of them differently is not misread).
#include "templates.h"

#include <algorithm>

#include "template_decl.h"
#include "text_source.h"

namespace vx::xfile {
namespace {

// Keeps templates under integer indices, with a built-in set that Standard parses once from the
// text below, using the same parser that reads a text file's declarations. Find looks in a table's
// own entries first and then falls back to the standard ones. Add works out the figures the object
// parser relies on (minValues, floatRun, countedDwords and kind) and marks a redeclared loader
// template as Incompatible if its layout differs. In the text below a template must come after
// those it uses, since type names are resolved as each declaration is read.
constexpr char kStandardTemplates[] = R"(
template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11cf-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Matrix4x4 { <F6F23F45-7686-11cf-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11cf-8F52-0040333594A3>
  FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11cf-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11cf-8F52-0040333594A3> WORD truefalse; }
template Boolean2d { <4885AE63-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11cf-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11cf-AB39-0020AF71E433>
  ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <3D82AB5F-62DA-11cf-AB39-0020AF71E433>
  DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11cf-8F52-0040333594A3>
  DWORD nFaceWrapValues; array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11cf-8F52-0040333594A3>
  DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11cf-8F52-0040333594A3>
  DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes];
  [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>] }
template MeshNormals { <F6F23F43-7686-11cf-8F52-0040333594A3>
  DWORD nNormals; array Vector normals[nNormals];
  DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11cf-8F52-0040333594A3>
  DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433>
  DWORD nVertices; array Vector vertices[nVertices];
  DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11cf-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11cf-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11cf-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11cf-8F52-0040333594A3>
  DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11cf-8F52-0040333594A3>
  DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11cf-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11cf-AB39-0020AF71E433>
  [Animation <3D82AB4F-62DA-11cf-AB39-0020AF71E433>] }
template XSkinMeshHeader { <3CF169CE-FF7C-44ab-93C0-F78F62D172E2>
  WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3>
  DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
  STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights];
  array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }
template FVFData { <B6E70A0E-8EF9-4e83-94AD-ECC8B0C04897>
  DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
template AnimTicksPerSecond { <9E415A43-7BA6-4a73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
)";

struct KindName {
  std::string_view name;
  Kind kind;
};
// A kind added here also needs a standard template of that name, or a file's own declaration of it
// ends up Incompatible, and an entry in ObjectParser::Wanted, or its objects are dropped.
constexpr KindName kLoaderKinds[] = {
    {"Mesh", Kind::Mesh},
    {"MeshNormals", Kind::MeshNormals},
    {"MeshTextureCoords", Kind::MeshTextureCoords},
    {"MeshVertexColors", Kind::MeshVertexColors},
    {"MeshMaterialList", Kind::MeshMaterialList},
    {"Material", Kind::Material},
    {"TextureFilename", Kind::TextureFilename},
    {"Frame", Kind::Frame},
    {"FrameTransformMatrix", Kind::FrameTransformMatrix},
};

Kind LoaderKind(std::string_view name) {
  for (const KindName& k : kLoaderKinds)
    if (k.name == name) return k.kind;
  return Kind::Other;
}

// Caps the product at 2^30, so fixed sizes of 100000 by 100000 count as 1073741824. ReadStruct
// multiplies the result by a count below 2^32, and the cap keeps that product under 2^62.
std::uint32_t SaturatingMul(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t r = a * b;
  return r > (1u << 30) ? (1u << 30) : static_cast<std::uint32_t>(r);
}

}  // namespace

const TemplateTable& TemplateTable::Standard() {
  static const TemplateTable table = [] {
    TemplateTable t{StandardTag{}};
    // The size leaves out the literal's terminating null, which is not part of the text.
    TextSource source(kStandardTemplates, kStandardTemplates + sizeof(kStandardTemplates) - 1);
    while (!source.AtEnd()) {
      if (!ParseTemplateDecl(source, t)) break;  // the built-in text is known good
    }
    return t;
  }();
  return table;
}

int TemplateTable::Find(std::string_view name) const {
  // Heterogeneous lookup needs C++20 transparent hashing; a key copy is cheap here.
  const auto it = latest_.find(std::string(name));
  // A redeclared name maps to its newest entry and hides the standard one. Members bind to an
  // index when declared, so a file that redeclares Vector alone leaves the standard Mesh on the
  // standard Vector.
  if (it != latest_.end()) return base() + it->second;
  if (standard_) return standard_->Find(name);
  return -1;
}

// Compares member types and array sizes in order, following structs through each table's own
// indices. Member names, GUIDs and the rule for children are not compared: a Mesh with renamed
// members still matches, while one whose Vector has two floats does not.
bool TemplateTable::SameShape(int a, const TemplateTable& other, int b, int depth) const {
  if (depth > kMaxDepth) return false;
  const Template& x = At(a);
  const Template& y = other.At(b);
  if (x.members.size() != y.members.size()) return false;
  for (std::size_t i = 0; i < x.members.size(); ++i) {
    const Member& m = x.members[i];
    const Member& n = y.members[i];
    if (m.type != n.type || m.dims.size() != n.dims.size()) return false;
    for (std::size_t d = 0; d < m.dims.size(); ++d)
      if (m.dims[d].fixed != n.dims[d].fixed || m.dims[d].member != n.dims[d].member) return false;
    if (m.type == Prim::Struct && !SameShape(m.structIndex, other, n.structIndex, depth + 1))
      return false;
  }
  return true;
}

bool TemplateTable::Add(Template t) {
  if (t.members.size() > kMaxMembers || t.allowedNames.size() > kMaxAllowedNames) return false;
  std::uint64_t minValues = 0;
  // Sums the fewest values an instance can hold. An array sized by a member counts as 0, since
  // that member may be 0. Material gives 4 + 1 + 3 + 3 = 11, Mesh 1 + 0 + 1 + 0 = 2.
  for (const Member& m : t.members) {
    const std::uint32_t one = m.type == Prim::Struct ? At(m.structIndex).minValues : 1;
    // With a minimum of zero, ReadStruct's check against the remaining bytes would pass any count,
    // so an array of a memberless template such as Frame is refused.
    if (!m.dims.empty() && one == 0) return false;
    std::uint64_t count = 1;
    for (const Dimension& d : m.dims) count = d.member >= 0 ? 0 : SaturatingMul(count, d.fixed);
    minValues = SaturatingMul(1, minValues + SaturatingMul(count, one));
  }
  t.minValues = static_cast<std::uint32_t>(minValues);
  // Starts as the member count and drops to 0 on a member that is not a single FLOAT: Vector keeps
  // 3, IndexedColor gets 0 for its DWORD.
  t.floatRun = static_cast<std::uint32_t>(t.members.size());
  for (const Member& m : t.members)
    if (m.type != Prim::Float || !m.dims.empty()) t.floatRun = 0;
  // Judged by shape, not name: a DWORD followed by a DWORD array sized by it, as in MeshFace,
  // sends ReadArray to ReadCountedDwords.
  t.countedDwords = t.members.size() == 2 && t.members[0].type == Prim::Dword &&
                    t.members[0].dims.empty() && t.members[1].type == Prim::Dword &&
                    t.members[1].dims.size() == 1 && t.members[1].dims[0].member == 0;
  t.kind = LoaderKind(t.name);
  own_.push_back(std::move(t));
  // t has been moved from, so the name comes from the stored entry. An older entry of the same
  // name stays in own_ for templates already bound to its index.
  latest_[own_.back().name] = static_cast<int>(own_.size()) - 1;
  if (standard_ && own_.back().kind != Kind::Other) {
    const int mine = Count() - 1;
    const int reference = standard_->Find(own_.back().name);
    if (reference < 0 || !SameShape(mine, *standard_, reference, 0))
      own_.back().kind = Kind::Incompatible;
  }
  return true;
}

}  // namespace vx::xfile
