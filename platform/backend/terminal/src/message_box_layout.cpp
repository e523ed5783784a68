// Decoding of message-box style bits into buttons and answers.
#include "backend/message_box_layout.h"

#include <cctype>

namespace vx::backend {
namespace {

// Turns a message box's style bits into buttons, an escape answer and an icon, then matches typed
// text against those buttons. One layout value carries the result: LayoutForStyle fills it,
// ButtonPrompt prints its labels, and AnswerForReply looks a reply up in it. Letters are compared
// through Lower, which goes by way of unsigned char because tolower is undefined for most negative
// values.
char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The loop stops at the shorter string's end, so the last test demands that both ended: "can"
// against "Cancel" stops at 3 with a 'c' left over and fails.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

// The two groups of bits are decoded independently: 0x34 gives Yes and No, with No on Escape, from
// its low 4, and the warning icon from 0x30.
MessageBoxLayout LayoutForStyle(std::uint32_t style) {
  MessageBoxLayout layout;
  switch (style & 0xF) {
    case kMessageBoxOkCancel:
      layout.buttons = {{"OK", kAnswerOk}, {"Cancel", kAnswerCancel}};
      layout.escapeAnswer = kAnswerCancel;
      break;
    case kMessageBoxAbortRetryIgnore:
      // No cancel here: stopping is the answer that does the least.
      layout.buttons = {
          {"Abort", kAnswerAbort}, {"Retry", kAnswerRetry}, {"Ignore", kAnswerIgnore}};
      layout.escapeAnswer = kAnswerAbort;
      break;
    case kMessageBoxYesNoCancel:
      layout.buttons = {{"Yes", kAnswerYes}, {"No", kAnswerNo}, {"Cancel", kAnswerCancel}};
      layout.escapeAnswer = kAnswerCancel;
      break;
    case kMessageBoxYesNo:
      layout.buttons = {{"Yes", kAnswerYes}, {"No", kAnswerNo}};
      layout.escapeAnswer = kAnswerNo;
      break;
    case kMessageBoxRetryCancel:
      layout.buttons = {{"Retry", kAnswerRetry}, {"Cancel", kAnswerCancel}};
      layout.escapeAnswer = kAnswerCancel;
      break;
    default:
      layout.buttons = {{"OK", kAnswerOk}};
      layout.escapeAnswer = kAnswerOk;
      break;
  }
  switch (style & 0xF0) {
    case kMessageBoxIconError:
      layout.icon = MessageBoxIcon::Error;
      break;
    case kMessageBoxIconWarning:
      layout.icon = MessageBoxIcon::Warning;
      break;
    case kMessageBoxIconQuestion:
    case kMessageBoxIconInformation:
      layout.icon = MessageBoxIcon::Information;
      break;
    default:
      layout.icon = MessageBoxIcon::None;
      break;
  }
  return layout;
}

std::string ButtonPrompt(const MessageBoxLayout& layout) {
  std::string prompt = "[";
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    if (i > 0) prompt += '/';
    prompt += layout.buttons[i].label;
  }
  prompt += ']';
  return prompt;
}

int AnswerForReply(const MessageBoxLayout& layout, const std::string& reply) {
  std::size_t begin = 0;
  std::size_t end = reply.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(reply[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(reply[end - 1]))) --end;
  const std::string word = reply.substr(begin, end - begin);
  // A blank line names no button, not even the default; 0 can mean this because the answers start
  // at 1.
  if (word.empty()) return 0;
  for (const MessageBoxButton& button : layout.buttons) {
    if (EqualsIgnoringCase(word, button.label)) return button.answer;
    // Within each layout the first letters differ, so one letter fits at most one button.
    if (word.size() == 1 && Lower(word[0]) == Lower(button.label[0])) return button.answer;
  }
  return 0;
}

}  // namespace vx::backend
