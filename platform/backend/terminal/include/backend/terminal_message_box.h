// A message box for when no display can be reached: the caption and text go to
// a text stream, the answer is read as a line from another.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vx::backend {

class TerminalMessageBox {
 public:
  TerminalMessageBox(std::istream& input, std::ostream& output);

  // Asks until a reply names a button; end of input gives the box's escape
  // answer (Cancel, No, or OK for a lone OK), so nothing happens by accident.
  int Show(const std::string& text, const std::string& caption, std::uint32_t style);

 private:
  std::istream& input_;
  std::ostream& output_;
};

// The box on standard input and standard error.
int ShowTerminalMessageBox(const std::string& text, const std::string& caption,
                           std::uint32_t style);

}  // namespace vx::backend
