// Reads the data objects of a .x file, in either form, by walking their
// templates. Objects of the kinds the mesh loader uses become nodes of a tree;
// every other object is read per its template (or, with no template known,
// skipped by its braces) and dropped.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "template_decl.h"
#include "templates.h"
#include "xfile_types.h"

namespace vx::xfile {

// Runs a recursive descent over a Source, entered through ParseFile. Declarations go into the
// shared TemplateTable; for an object whose template is known, ParseObject has ReadStruct,
// ReadArray and ReadItem flatten the members into a run of 32-bit words, and then parses the
// children of a kept one. A null output node runs the same walk with the values thrown away, so a
// dropped object must still fit its template. The reading methods advance one shared source
// position, and a false return ends the parse with the tree possibly part filled. Source, table
// and tree are held by reference and must outlive the parser.
template <class Source>
class ObjectParser {
 public:
  ObjectParser(Source& source, TemplateTable& table, Tree& tree)
      : src_(source), table_(table), tree_(tree) {}

  bool ParseFile() {
    // Node 0 stands for the file itself, so objects get indices from 1 up and a parent of 0 means
    // top level.
    tree_.nodes.assign(1, Node{});
    while (true) {
      src_.SkipSurplus();
      if (src_.AtEnd()) return true;
      // Tested before AtName because in text the keyword template also reads as a name.
      // Declarations are taken at this level alone, so the table does not change while ParseObject
      // and ReadStruct hold references into it.
      if (AtTemplateDecl(src_)) {
        if (!ParseTemplateDecl(src_, table_)) return false;
      } else if (src_.AtName()) {
        if (!ParseObject(0, Kind::Other, nullptr, 0)) return false;
      } else {
        return false;
      }
    }
  }

 private:
  // Which children of which parents the loader keeps (parent 0 is the file).
  static bool Wanted(int parent, Kind parentKind, Kind kind) {
    if (parent == 0) return kind == Kind::Frame || kind == Kind::Mesh || kind == Kind::Material;
    switch (parentKind) {
      case Kind::Frame:
        return kind == Kind::Frame || kind == Kind::FrameTransformMatrix || kind == Kind::Mesh;
      case Kind::Mesh:
        return kind == Kind::MeshNormals || kind == Kind::MeshTextureCoords ||
               kind == Kind::MeshVertexColors || kind == Kind::MeshMaterialList;
      case Kind::MeshMaterialList:
        return kind == Kind::Material;
      case Kind::Material:
        return kind == Kind::TextureFilename;
      default:
        return false;
    }
  }

  // A null parent is the file, where every type may appear. A restricted parent is matched by type
  // name alone, and a type it does not list fails the parse instead of being dropped.
  static bool ChildAllowed(const Template* parent, std::string_view type) {
    if (!parent) return true;
    switch (parent->children) {
      case Children::Open:
        return true;
      case Children::Closed:
        return false;
      case Children::Restricted:
        for (const std::string& name : parent->allowedNames)
          if (name == type) return true;
        return false;
    }
    return false;
  }

  int AddNode(int parent, Node&& node) {
    const int index = static_cast<int>(tree_.nodes.size());
    tree_.nodes.push_back(std::move(node));
    // Taken after push_back, which may reallocate nodes and leave an earlier reference dangling.
    Node& p = tree_.nodes[parent];
    if (p.lastChild < 0) {
      p.firstChild = index;
    } else {
      tree_.nodes[p.lastChild].nextSibling = index;
    }
    p.lastChild = index;
    return index;
  }

  bool ParseObject(int parent, Kind parentKind, const Template* parentTemplate, int depth) {
    if (depth >= kMaxDepth) return false;
    std::string_view type;
    if (!src_.ReadName(&type)) return false;
    Node node;
    std::string_view name;
    if (src_.AtObjectName() && !src_.ReadName(&name)) return false;
    if (!src_.AcceptOpenBrace()) return false;
    if (src_.AtGuid()) {
      if (!src_.ReadGuid(&node.guid)) return false;
      node.hasGuid = true;
    }
    if (!ChildAllowed(parentTemplate, type)) return false;
    const int index = table_.Find(type);
    if (index < 0) return src_.SkipObjectBody(depth);
    const Template& t = table_.At(index);
    // Refused before Wanted is asked, so a loader template redeclared with another layout fails
    // the file even where its object would have been dropped.
    if (t.kind == Kind::Incompatible) return false;
    if (!Wanted(parent, parentKind, t.kind)) {
      // The members are still checked against the template, but objects nested in this one are not
      // parsed, so a Mesh inside a dropped object does not become a node.
      return ReadStruct(index, nullptr, depth) && src_.SkipObjectBody(depth);
    }
    node.kind = t.kind;
    node.name = name;
    if (!ReadStruct(index, &node, depth)) return false;
    // The node is added after its members are read and before its children, so a parent's index is
    // lower than its children's. From here on node is moved from; use self.
    const int self = AddNode(parent, std::move(node));
    while (true) {
      src_.SkipSurplus();
      if (src_.AcceptCloseBrace()) return true;
      if (src_.AtOpenBrace()) {
        if (!ParseReference(self, t)) return false;
      } else if (src_.AtName()) {
        if (!ParseObject(self, t.kind, &t, depth + 1)) return false;
      } else {
        return false;
      }
    }
  }

  // { Name }, { <GUID> } or { Name <GUID> } in place of a child object.
  bool ParseReference(int parent, const Template& parentTemplate) {
    if (!src_.AcceptOpenBrace() || parentTemplate.children == Children::Closed) return false;
    Node ref;
    ref.isReference = true;
    std::string_view name;
    if (src_.AtObjectName() && !src_.ReadName(&name)) return false;
    ref.name = name;
    if (src_.AtGuid()) {
      if (!src_.ReadGuid(&ref.guid)) return false;
      ref.hasGuid = true;
    }
    if (ref.name.empty() && !ref.hasGuid) return false;
    if (!src_.AcceptCloseBrace()) return false;
    AddNode(parent, std::move(ref));
    return true;
  }

  // Reads the members of one instance of a template; out may be null.
  bool ReadStruct(int index, Node* out, int depth) {
    if (depth >= kMaxDepth) return false;
    const Template& t = table_.At(index);
    std::uint32_t scalars[kMaxMembers];
    for (std::size_t i = 0; i < t.members.size(); ++i) {
      const Member& m = t.members[i];
      src_.SkipSurplus();
      // Array and struct members leave this at 0. DimensionFromName lets a size refer to an
      // earlier integer scalar alone, so a dimension picks up a value that was really stored.
      scalars[i] = 0;
      if (m.dims.empty()) {
        if (!ReadItem(m, out, depth, &scalars[i]) || !src_.MemberEnd()) return false;
        continue;
      }
      std::uint64_t count = 1;
      for (const Dimension& d : m.dims) {
        count *= d.member >= 0 ? scalars[d.member] : d.fixed;
        // Tested after each factor, so both operands of the next multiplication fit 32 bits and
        // the 64-bit product cannot wrap. Sizes of 70000 and 70000 give 4900000000, above
        // 4294967295, and are refused.
        if (count > 0xFFFFFFFFu) return false;
      }
      if (count == 0) {
        if (!src_.EmptyArrayEnd()) return false;
        continue;
      }
      // Refuse counts the remaining bytes cannot hold before reserving anything.
      const std::uint64_t perItem = m.type == Prim::Struct ? table_.At(m.structIndex).minValues : 1;
      if (count * perItem * Source::kMinBytesPerValue > src_.Remaining()) return false;
      if (out) {
        // Faces hold more than their minimum: expect triangles, as far as the
        // remaining bytes could hold them.
        std::uint64_t expect = count * perItem;
        // A MeshFace has a minValues of 1, its count. For 100 faces with 1000 bytes left, expect
        // rises from 100 to min(400, 250), that is 250 words. It only sizes the reserve; the array
        // can still grow past it.
        if (m.type == Prim::Struct && table_.At(m.structIndex).countedDwords)
          expect = std::max(expect, std::min<std::uint64_t>(count * 4, src_.Remaining() / 4));
        out->words.reserve(out->words.size() + expect);
      }
      if (!ReadArray(m, static_cast<std::size_t>(count), out, depth)) return false;
      if (!src_.MemberEnd()) return false;
    }
    return true;
  }

  // Arrays of integers, of floats and of all-float structs (vectors,
  // coordinates, colours) go through the source's bulk readers.
  bool ReadArray(const Member& m, std::size_t count, Node* out, int depth) {
    const bool unsignedItems = m.type == Prim::Dword || m.type == Prim::Word ||
                               m.type == Prim::Uchar || m.type == Prim::Byte;
    const std::uint32_t run = m.type == Prim::Float    ? 1
                              : m.type == Prim::Struct ? table_.At(m.structIndex).floatRun
                                                       : 0;
    if (unsignedItems || run > 0) {
      const std::size_t words = count * (run > 0 ? run : 1);
      // A dropped array must still be read to move the source on, so it overwrites scratch_ from
      // the start, while a kept one is appended to the words already there.
      Words& sink = out ? out->words : scratch_;
      const std::size_t at = out ? sink.size() : 0;
      sink.resize(at + words);
      if (unsignedItems) return src_.ReadUIntArray(sink.data() + at, count);
      return src_.ReadFloatArray(sink.data() + at, count, m.type == Prim::Struct ? run : 0);
    }
    if (m.type == Prim::Struct && table_.At(m.structIndex).countedDwords) {
      if (!out) scratch_.clear();
      return ReadCountedDwords(count, out ? out->words : scratch_, depth + 1);
    }
    std::uint32_t ignored;
    for (std::size_t k = 0; k < count; ++k) {
      if (!ReadItem(m, out, depth, &ignored)) return false;
      if (k + 1 < count && !src_.ItemSeparator()) return false;
    }
    return true;
  }

  // count instances of a counted DWORD array (faces), exactly as ReadStruct
  // would read each, without its per-member dispatch. The plainly written
  // ones go straight into room made ahead in sink.
  bool ReadCountedDwords(std::size_t count, Words& sink, int depth) {
    if (depth >= kMaxDepth) return false;
    std::size_t used = sink.size();
    for (std::size_t k = 0; k < count; ++k) {
      if (sink.size() - used < kFaceRoom) {
        // Every value takes some bytes, which bounds the words still to come.
        const std::size_t more = std::min(used, src_.Remaining() / Source::kMinBytesPerValue);
        // used counts the words filled, while sink.size() includes spare room. The room about
        // doubles: 0 words used gives 64, and 1000 used with plenty of bytes left gives 1000 more.
        sink.resize(used + std::max(kFaceRoom, more));
      }
      const std::size_t fast = src_.ReadCountedDwordsFast(sink.data() + used, sink.size() - used);
      if (fast > 0) {
        used += fast;
      } else {
        // The fast reader delivered nothing, so the spare room is cut off first: push_back must
        // land right after the last face.
        sink.resize(used);
        src_.SkipSurplus();
        std::uint32_t n;
        if (!src_.ReadUInt(&n) || !src_.MemberEnd()) return false;
        sink.push_back(n);
        src_.SkipSurplus();
        if (n == 0) {
          if (!src_.EmptyArrayEnd()) return false;
        } else {
          if (static_cast<std::uint64_t>(n) * Source::kMinBytesPerValue > src_.Remaining())
            return false;
          const std::size_t at = sink.size();
          sink.resize(at + n);
          if (!src_.ReadUIntArray(sink.data() + at, n) || !src_.MemberEnd()) return false;
        }
        used = sink.size();
      }
      if (k + 1 < count && !src_.ItemSeparator()) return false;
    }
    // Drops the unused room, whose contents would otherwise be taken for further words of the
    // node.
    sink.resize(used);
    return true;
  }

  bool ReadItem(const Member& m, Node* out, int depth, std::uint32_t* scalar) {
    std::uint32_t word = 0;
    switch (m.type) {
      case Prim::Word:
      case Prim::Dword:
      case Prim::Uchar:
      case Prim::Byte:
        if (!src_.ReadUInt(&word)) return false;
        break;
      case Prim::Char:
      case Prim::Sword:
      case Prim::Sdword: {
        std::int32_t v;
        if (!src_.ReadInt(&v)) return false;
        // A negative value keeps its bit pattern: -1 used as an array size becomes 4294967295,
        // which then has to pass ReadStruct's test against the remaining bytes.
        word = static_cast<std::uint32_t>(v);
        break;
      }
      case Prim::Float:
      case Prim::Double: {
        float f;
        if (!src_.ReadFloat(&f)) return false;
        static_assert(sizeof(float) == sizeof(word));
        // Floats are stored as their bits, and a double is narrowed to float, so each takes one
        // word; MeshParts::F copies the bits back the same way.
        __builtin_memcpy(&word, &f, sizeof word);
        break;
      }
      case Prim::String: {
        std::string_view s;
        if (!src_.ReadString(&s)) return false;
        if (out) {
          word = static_cast<std::uint32_t>(out->strings.size());
          out->strings.emplace_back(s);
        }
        break;
      }
      case Prim::Struct:
        return ReadStruct(m.structIndex, out, depth + 1);
    }
    *scalar = word;
    if (out) out->words.push_back(word);
    return true;
  }

  Source& src_;
  TemplateTable& table_;
  Tree& tree_;
  static constexpr std::size_t kFaceRoom = 64;
  Words scratch_;  // values of arrays nobody keeps
};

}  // namespace vx::xfile
