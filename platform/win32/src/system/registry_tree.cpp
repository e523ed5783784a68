// Registry keys in memory: lookup by case-folded path, overlay, entry count.
#include "registry_tree.h"

namespace vx::win32::registry {

// Keeps registry keys in a flat map from folded full path to key, with no parent links; parents
// are inferred from path prefixes. Fold lowers ASCII letters only, and lookups and inserts go
// through it, so case never makes a second entry, while the spelling first stored is kept for
// output. Overlay builds the merged view by repeating EnsureKey and SetValue for the upper tree.
std::string Fold(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::string> NormalizePath(std::string_view path) {
  std::string out;
  std::size_t start = 0;
  // The `<=` admits one last empty part after a trailing separator; `start` then passes the end
  // and the loop stops.
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.size() > kMaxNameBytes) return std::nullopt;
    if (!part.empty()) {
      if (!out.empty()) out += '\\';
      out += part;
      if (out.size() > kMaxPathBytes) return std::nullopt;
    }
    start = end + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The pointer leads into this tree's map, so the tree must outlive its use.
const Key* Tree::FindKey(std::string_view path) const {
  auto it = keys.find(Fold(path));
  return it == keys.end() ? nullptr : &it->second;
}

bool Tree::KeyExists(std::string_view path) const {
  std::string folded = Fold(path);
  if (keys.count(folded)) return true;
  // Descendants all start with "path\" and sort together from there.
  std::string prefix = folded + '\\';
  // The separator in the prefix keeps "a\bc" from counting as a child of "a\b".
  auto it = keys.lower_bound(prefix);
  return it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

Key& Tree::EnsureKey(const std::string& path) {
  auto [it, added] = keys.try_emplace(Fold(path));
  if (added) it->second.path = path;
  return it->second;
}

void Tree::SetValue(const std::string& path, const Value& value) {
  Key& key = EnsureKey(path);
  auto [it, added] = key.values.try_emplace(Fold(value.name), value);
  // An existing value takes the new type and data but keeps its first spelling of the name.
  if (!added) {
    it->second.type = value.type;
    it->second.data = value.data;
  }
}

// Nothing is ever removed, so an upper file can replace a lower value but not hide it.
void Tree::Overlay(const Tree& top) {
  for (const auto& [folded, key] : top.keys) {
    EnsureKey(key.path);
    for (const auto& [name, value] : key.values) SetValue(key.path, value);
  }
}

// Keys count as well as values because each takes one line in the file, which is how ParseText
// counts towards kMaxEntries.
std::size_t Tree::EntryCount() const {
  std::size_t count = keys.size();
  for (const auto& [folded, key] : keys) count += key.values.size();
  return count;
}

}  // namespace vx::win32::registry
