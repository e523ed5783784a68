// File-name patterns of the file-open chooser's filters, matched as the
// platform matches them: without regard to case, "*.*" taking every name.
#pragma once

#include <string_view>

namespace vx::backend {

// `patterns` holds one or more globs ('*' any run, '?' one character)
// separated by ';'; blanks around each are ignored. An empty list matches nothing.
bool MatchesFilePattern(std::string_view fileName, std::string_view patterns);

}  // namespace vx::backend
