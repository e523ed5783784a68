// The buttons, answers and icon of a message box as the platform's style bits
// describe them, shared by every backend that shows a box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::backend {

// Style bits: the low four select the buttons, the next four the icon.
constexpr std::uint32_t kMessageBoxOk = 0x0;
constexpr std::uint32_t kMessageBoxOkCancel = 0x1;
constexpr std::uint32_t kMessageBoxAbortRetryIgnore = 0x2;
constexpr std::uint32_t kMessageBoxYesNoCancel = 0x3;
constexpr std::uint32_t kMessageBoxYesNo = 0x4;
constexpr std::uint32_t kMessageBoxRetryCancel = 0x5;
constexpr std::uint32_t kMessageBoxIconError = 0x10;
constexpr std::uint32_t kMessageBoxIconQuestion = 0x20;
constexpr std::uint32_t kMessageBoxIconWarning = 0x30;
constexpr std::uint32_t kMessageBoxIconInformation = 0x40;

// Answers, the platform's button identifiers.
constexpr int kAnswerOk = 1;
constexpr int kAnswerCancel = 2;
constexpr int kAnswerAbort = 3;
constexpr int kAnswerRetry = 4;
constexpr int kAnswerIgnore = 5;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

enum class MessageBoxIcon { None, Error, Warning, Information };

struct MessageBoxButton {
  const char* label;
  int answer;
};

struct MessageBoxLayout {
  std::vector<MessageBoxButton> buttons;  // the default button first
  int escapeAnswer = kAnswerOk;           // Escape, closing the box, end of input
  MessageBoxIcon icon = MessageBoxIcon::None;
};

// Unknown button codes fall back to a lone OK, so a box can always be answered.
MessageBoxLayout LayoutForStyle(std::uint32_t style);

// "[OK/Cancel]", "[Yes/No]", "[OK]".
std::string ButtonPrompt(const MessageBoxLayout& layout);

// The answer a typed reply names (a button's label in any case, or its first
// letter), or 0 when it names none.
int AnswerForReply(const MessageBoxLayout& layout, const std::string& reply);

}  // namespace vx::backend
