// Templates known to one load: the standard ones, which every file may use
// without declaring them, followed by the file's own declarations.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xfile_types.h"

namespace vx::xfile {

// Members one template may have; more is refused as hostile.
constexpr std::size_t kMaxMembers = 64;
// Template names a restriction may list.
constexpr std::size_t kMaxAllowedNames = 64;

class TemplateTable {
 public:
  // The standard templates alone (built once).
  static const TemplateTable& Standard();

  // A table for one file: the standard templates plus the file's own.
  TemplateTable() : standard_(&Standard()) {}

  int Count() const { return base() + static_cast<int>(own_.size()); }
  const Template& At(int index) const {
    return index < base() ? standard_->own_[index] : own_[index - base()];
  }
  // The latest declaration of that name, or -1.
  int Find(std::string_view name) const;
  // Adds a declaration (a later one hides an earlier one of the same name);
  // false when it cannot be used (an array of values that hold nothing).
  bool Add(Template t);

 private:
  struct StandardTag {};
  explicit TemplateTable(StandardTag) : standard_(nullptr) {}
  int base() const { return standard_ ? static_cast<int>(standard_->own_.size()) : 0; }
  bool SameShape(int a, const TemplateTable& other, int b, int depth) const;

  const TemplateTable* standard_;
  std::vector<Template> own_;
  std::unordered_map<std::string, int> latest_;  // name -> index into own_
};

}  // namespace vx::xfile
