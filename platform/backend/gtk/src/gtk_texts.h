// Texts between the program's 8-bit strings and GTK's UTF-8.
#pragma once

#include <string>

namespace vx::backend::gtk {

// UTF-8 passes unchanged; anything else is read as Windows-1252 (the
// program's 8-bit texts), so GTK never sees invalid UTF-8.
std::string ToUtf8(const std::string& text);

}  // namespace vx::backend::gtk
