// Template declarations: members (with arrays sized by constants or by earlier
// members) and the rule for child objects (closed, open "[...]", or a list).
#include "template_decl.h"

namespace vx::xfile {
namespace {

// Turns one declaration into a Template and hands it to TemplateTable::Add, which works out the
// derived fields. The two ParseTemplateDecl overloads follow the same grammar, one over characters
// and names, the other over tokens, so a change to one usually belongs in both. Types are resolved
// through kTypes or the table as each member is read, which means a template can use only those
// declared before it. Array sizes are resolved against the members gathered so far. On failure the
// table stays as it was, though the source may have moved.
struct TypeWord {
  std::string_view word;
  std::uint16_t token;
  Prim prim;
};
// UCHAR stands before BYTE and both share a token. TypeFromToken stops at the first match, so
// kTokUchar gives Prim::Uchar, while BYTE looked up by name gives Prim::Byte.
constexpr TypeWord kTypes[] = {
    {"WORD", kTokWord, Prim::Word},       {"DWORD", kTokDword, Prim::Dword},
    {"FLOAT", kTokFloat, Prim::Float},    {"DOUBLE", kTokDouble, Prim::Double},
    {"CHAR", kTokChar, Prim::Char},       {"UCHAR", kTokUchar, Prim::Uchar},
    {"BYTE", kTokUchar, Prim::Byte},      {"SWORD", kTokSword, Prim::Sword},
    {"SDWORD", kTokSdword, Prim::Sdword}, {"STRING", kTokLpstr, Prim::String},
    {"LPSTR", kTokLpstr, Prim::String},   {"CSTRING", kTokCstring, Prim::String},
};

bool IsIntegerPrim(Prim p) {
  return p == Prim::Word || p == Prim::Dword || p == Prim::Char || p == Prim::Uchar ||
         p == Prim::Byte || p == Prim::Sword || p == Prim::Sdword;
}

// Resolves a member type given by name: a primitive word (text) or a template.
bool TypeFromName(std::string_view name, const TemplateTable& table, Member* m) {
  // Primitive words are tried first, so a template named like one of them cannot serve as a member
  // type.
  for (const TypeWord& t : kTypes) {
    if (t.word == name) {
      m->type = t.prim;
      return true;
    }
  }
  const int index = table.Find(name);
  if (index < 0) return false;
  m->type = Prim::Struct;
  m->structIndex = index;
  return true;
}

bool TypeFromToken(int token, Member* m) {
  for (const TypeWord& t : kTypes) {
    if (t.token == token) {
      m->type = t.prim;
      return true;
    }
  }
  return false;
}

// A dimension naming a member must name an earlier integer scalar.
bool DimensionFromName(std::string_view name, const Template& t, Dimension* d) {
  // The list holds just the members finished so far, so an array cannot size itself or use a later
  // member. In MeshNormals, nFaceNormals is the third member, so the dimension of faceNormals gets
  // member 2.
  for (std::size_t i = 0; i < t.members.size(); ++i) {
    const Member& m = t.members[i];
    if (m.name == name) {
      // Arrays, floats, strings and structs leave no usable count in ReadStruct's scalars.
      if (!m.dims.empty() || !IsIntegerPrim(m.type)) return false;
      d->member = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

bool AtTemplateDecl(TextSource& source) {
  return source.AtKeyword("template");
}
bool AtTemplateDecl(BinarySource& source) {
  return source.AtToken(kTokTemplate);
}

bool ParseTemplateDecl(TextSource& source, TemplateTable& table) {
  std::string_view word;
  if (!source.ReadName(&word) || word != "template") return false;
  Template t;
  std::string_view name;
  if (!source.ReadName(&name) || !source.Accept('{')) return false;
  t.name = std::string(name);
  if (source.AtGuid() && !source.ReadGuid(&t.guid)) return false;
  while (!source.AtCloseBrace()) {
    if (source.Accept('[')) {
      if (source.Accept('.')) {
        if (!source.Accept('.') || !source.Accept('.') || !source.Accept(']')) return false;
        t.children = Children::Open;
      } else {
        t.children = Children::Restricted;
        do {
          std::string_view allowed;
          if (!source.ReadName(&allowed)) return false;
          t.allowedNames.emplace_back(allowed);
          // The GUID beside an allowed name is read to get past it and then dropped; ChildAllowed
          // compares names.
          Guid ignored;
          if (source.AtGuid() && !source.ReadGuid(&ignored)) return false;
        } while (source.Accept(','));
        if (!source.Accept(']')) return false;
      }
      continue;
    }
    if (t.children != Children::Closed) return false;  // members come before the rule
    Member m;
    std::string_view type;
    if (!source.ReadName(&type)) return false;
    // In text, array is an ordinary name found where the type is expected, so the element type has
    // to be read after it.
    const bool isArray = type == "array";
    if (isArray && !source.ReadName(&type)) return false;
    if (!TypeFromName(type, table, &m) || !source.ReadName(&name)) return false;
    m.name = std::string(name);
    if (isArray) {
      while (source.Accept('[')) {
        Dimension d;
        if (source.AtName()) {
          std::string_view dim;
          if (!source.ReadName(&dim) || !DimensionFromName(dim, t, &d)) return false;
        } else if (!source.ReadUInt(&d.fixed)) {
          return false;
        }
        if (!source.Accept(']')) return false;
        m.dims.push_back(d);
      }
      // ReadStruct tells a scalar by its empty dims, so an array without a size would be read as a
      // single value.
      if (m.dims.empty()) return false;
    }
    // The member limit matches the fixed scalars buffer in ReadStruct, which is indexed by member
    // number.
    if (!source.Accept(';') || t.members.size() >= kMaxMembers) return false;
    t.members.push_back(std::move(m));
  }
  // The loop stopped at the brace without consuming it, unlike the binary loop, whose AcceptToken
  // test takes it.
  source.Accept('}');
  return table.Add(std::move(t));
}

bool ParseTemplateDecl(BinarySource& source, TemplateTable& table) {
  if (!source.AcceptToken(kTokTemplate)) return false;
  Template t;
  std::string_view name;
  if (!source.ReadName(&name) || !source.AcceptToken(kTokOpenBrace)) return false;
  t.name = std::string(name);
  if (source.AtGuid() && !source.ReadGuid(&t.guid)) return false;
  while (!source.AcceptToken(kTokCloseBrace)) {
    if (source.AcceptToken(kTokOpenBracket)) {
      if (source.AcceptToken(kTokDot)) {
        if (!source.AcceptToken(kTokDot) || !source.AcceptToken(kTokDot) ||
            !source.AcceptToken(kTokCloseBracket))
          return false;
        t.children = Children::Open;
      } else {
        t.children = Children::Restricted;
        do {
          std::string_view allowed;
          if (!source.ReadName(&allowed)) return false;
          t.allowedNames.emplace_back(allowed);
          Guid ignored;
          if (source.AtGuid() && !source.ReadGuid(&ignored)) return false;
        } while (source.AcceptToken(kTokComma));
        if (!source.AcceptToken(kTokCloseBracket)) return false;
      }
      continue;
    }
    // Anything but the initial Closed means a bracketed rule came earlier, and no member may
    // follow it.
    if (t.children != Children::Closed) return false;
    Member m;
    const bool isArray = source.AcceptToken(kTokArray);
    // Primitive types come as tokens of their own and templates as names. A name goes through
    // TypeFromName, so a spelled-out DWORD is accepted too.
    if (source.AtName()) {
      std::string_view type;
      if (!source.ReadName(&type) || !TypeFromName(type, table, &m)) return false;
    } else {
      const int token = source.PeekToken();
      if (!TypeFromToken(token, &m) || !source.AcceptToken(static_cast<std::uint16_t>(token)))
        return false;
    }
    if (!source.ReadName(&name)) return false;
    m.name = std::string(name);
    if (isArray) {
      while (source.AcceptToken(kTokOpenBracket)) {
        Dimension d;
        if (source.AtName()) {
          std::string_view dim;
          if (!source.ReadName(&dim) || !DimensionFromName(dim, t, &d)) return false;
        } else if (!source.AtToken(kTokInteger) || !source.ReadUInt(&d.fixed)) {
          return false;
        }
        if (!source.AcceptToken(kTokCloseBracket)) return false;
        m.dims.push_back(d);
      }
      if (m.dims.empty()) return false;
    }
    if (!source.AcceptToken(kTokSemicolon) || t.members.size() >= kMaxMembers) return false;
    t.members.push_back(std::move(m));
  }
  return table.Add(std::move(t));
}

}  // namespace vx::xfile
