// The terminal message box: question on one stream, answer from another.
#include "backend/terminal_message_box.h"

#include <iostream>

#include "backend/message_box_layout.h"

namespace vx::backend {
namespace {

// A reply longer than this is cut; the rest of its line is dropped.
constexpr std::size_t kMaxReplyLength = 256;

// Reads one line; false at end of input with nothing read.
bool ReadReply(std::istream& input, std::string& reply) {
  reply.clear();
  bool any = false;
  char c = 0;
  while (input.get(c)) {
    any = true;
    if (c == '\n') return true;
    if (reply.size() < kMaxReplyLength) reply += c;
  }
  return any;
}

}  // namespace

TerminalMessageBox::TerminalMessageBox(std::istream& input, std::ostream& output)
    : input_(input), output_(output) {}

int TerminalMessageBox::Show(const std::string& text, const std::string& caption,
                             std::uint32_t style) {
  const MessageBoxLayout layout = LayoutForStyle(style);
  output_ << caption << '\n' << text << '\n';
  std::string reply;
  for (;;) {
    output_ << ButtonPrompt(layout) << ' ' << std::flush;
    if (!ReadReply(input_, reply)) {
      output_ << '\n' << std::flush;
      return layout.escapeAnswer;
    }
    if (const int answer = AnswerForReply(layout, reply); answer != 0) return answer;
  }
}

int ShowTerminalMessageBox(const std::string& text, const std::string& caption,
                           std::uint32_t style) {
  TerminalMessageBox box(std::cin, std::cerr);
  return box.Show(text, caption, style);
}

}  // namespace vx::backend
