// Shared vocabulary of the .x reader: GUIDs, templates, the tree of the objects
// the mesh loader uses, and the limits that keep hostile files cheap to reject.
#pragma once

#include <d3d8/no_init.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::xfile {

// Deeper nesting than this (objects in objects, templates in templates) is
// refused instead of recursed into.
constexpr int kMaxDepth = 128;

struct Guid {
  std::array<std::uint8_t, 16> bytes{};
  bool operator==(const Guid&) const = default;
};

enum class Prim : std::uint8_t {
  Word,
  Dword,
  Float,
  Double,
  Char,
  Uchar,
  Byte,
  Sword,
  Sdword,
  String,
  Struct
};

// One array dimension: a fixed size, or the value of an earlier scalar member.
struct Dimension {
  std::uint32_t fixed = 0;
  int member = -1;
};

struct Member {
  Prim type = Prim::Dword;
  int structIndex = -1;  // template of a Struct member
  std::string name;
  std::vector<Dimension> dims;  // empty for a scalar
};

enum class Children : std::uint8_t { Closed, Open, Restricted };

// The objects the mesh loader interprets; everything else is skipped.
enum class Kind : std::uint8_t {
  Other,
  Mesh,
  MeshNormals,
  MeshTextureCoords,
  MeshVertexColors,
  MeshMaterialList,
  Material,
  TextureFilename,
  Frame,
  FrameTransformMatrix,
  Incompatible,  // a redeclared loader template whose members differ
};

struct Template {
  std::string name;
  Guid guid;
  std::vector<Member> members;
  Children children = Children::Closed;
  std::vector<std::string> allowedNames;
  Kind kind = Kind::Other;
  std::uint32_t minValues = 0;  // primitive values an instance holds at least
  std::uint32_t floatRun = 0;   // members when all are scalar FLOATs (Vector: 3), else 0
  // DWORD n; array DWORD items[n]; (MeshFace): read in one loop.
  bool countedDwords = false;
};

// Values of an object in template order; filled right after sizing.
using Words = NoInitVector<std::uint32_t>;

// One object of the loader's kinds, or a reference ({ Name } / { Name <GUID> }).
struct Node {
  Kind kind = Kind::Other;
  bool isReference = false;
  // Names and strings are copied out of the body, which the load can then
  // drop before merging.
  std::string name;
  bool hasGuid = false;
  Guid guid;
  // Members in template order: integers as 32-bit values, floats as their bits.
  Words words;
  std::vector<std::string> strings;
  int firstChild = -1;
  int lastChild = -1;
  int nextSibling = -1;
};

// nodes[0] is the file itself: its children are the top-level objects.
struct Tree {
  std::vector<Node> nodes;
};

}  // namespace vx::xfile
