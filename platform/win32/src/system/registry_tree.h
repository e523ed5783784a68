// The registry's keys and values in memory, and the plain-text file form they
// are stored in. The parser takes untrusted bytes: it is bounded, skips what
// it cannot read and says so.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace vx::win32::registry {

constexpr std::size_t kMaxFileBytes = 8u << 20;
constexpr std::size_t kMaxValueBytes = 1u << 20;
constexpr std::size_t kMaxNameBytes = 255;     // one key-path component or a value name
constexpr std::size_t kMaxPathBytes = 4096;    // a whole key path
constexpr std::size_t kMaxEntries = 1u << 16;  // keys plus values in one file

struct Value {
  std::string name;  // as first written
  DWORD type = 0;
  std::string data;  // the bytes as stored
};

struct Key {
  std::string path;                     // components joined by '\', as first written
  std::map<std::string, Value> values;  // by folded name
};

// Keys by folded path. Names compare without regard to ASCII case.
struct Tree {
  std::map<std::string, Key> keys;

  const Key* FindKey(std::string_view path) const;
  // True when the key is listed or is an ancestor of a listed key.
  bool KeyExists(std::string_view path) const;
  Key& EnsureKey(const std::string& path);
  void SetValue(const std::string& path, const Value& value);
  // Adds every key and value of `top`, its values winning over ours.
  void Overlay(const Tree& top);
  std::size_t EntryCount() const;
};

std::string Fold(std::string_view text);

// Drops empty components ("a\\b\" is "a\b"); nothing when a component is too
// long, the path is too long or nothing is left.
std::optional<std::string> NormalizePath(std::string_view path);

struct ParseResult {
  Tree tree;
  bool complete = true;  // false when some of the text could not be read
};

ParseResult ParseText(std::string_view text);
std::string FormatText(const Tree& tree);

}  // namespace vx::win32::registry
