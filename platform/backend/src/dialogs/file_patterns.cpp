// Case-blind glob matching for the file chooser's filters.
#include "backend/file_patterns.h"

#include <cctype>
#include <cstddef>

namespace vx::backend {
namespace {

char Fold(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Iterative glob with one back-tracking point: linear in practice, never
// recursive, so a long pattern cannot exhaust the stack.
bool MatchOne(std::string_view name, std::string_view glob) {
  if (glob == "*.*") return true;  // the platform's "all files", dots or not
  std::size_t n = 0;
  std::size_t g = 0;
  std::size_t starG = std::string_view::npos;
  std::size_t starN = 0;
  while (n < name.size()) {
    if (g < glob.size() && glob[g] == '*') {
      starG = g++;
      starN = n;
    } else if (g < glob.size() && (glob[g] == '?' || Fold(glob[g]) == Fold(name[n]))) {
      ++g;
      ++n;
    } else if (starG != std::string_view::npos) {
      g = starG + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  return g == glob.size();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

bool MatchesFilePattern(std::string_view fileName, std::string_view patterns) {
  while (!patterns.empty()) {
    std::size_t end = patterns.find(';');
    std::string_view glob = Trim(patterns.substr(0, end));
    if (!glob.empty() && MatchOne(fileName, glob)) return true;
    if (end == std::string_view::npos) break;
    patterns.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace vx::backend
