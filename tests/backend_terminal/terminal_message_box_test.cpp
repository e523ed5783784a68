// The terminal message box: what it prints, which replies it takes, and what
// end of input answers.
#include "backend/terminal_message_box.h"

#include <gtest/gtest.h>

#include <sstream>

#include "backend/message_box_layout.h"

namespace vx::backend {
namespace {

// `input` is everything the box can ever read, so once its lines are used up the next read meets
// end of input.
struct ReplyCase {
  std::uint32_t style;
  const char* input;
  int answer;
  int prompts;  // how often the buttons were offered
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing row.
// Without it the struct would be shown as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << "style 0x" << std::hex << c.style << " input \"" << c.input << "\"";
}

class TerminalReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(TerminalReplies, AnswerAndPromptCount) {
  const ReplyCase& c = GetParam();
  std::istringstream input(c.input);
  std::ostringstream output;
  TerminalMessageBox box(input, output);
  EXPECT_EQ(box.Show("text", "caption", c.style), c.answer);
  // The expected prompt is built from the same style as the box, so the count works for any set of
  // buttons without spelling out their labels in the table.
  const std::string prompt = ButtonPrompt(LayoutForStyle(c.style));
  int prompts = 0;
  // Counts occurrences by searching again from one character past the last hit. `output.str()`
  // makes a new copy on each call, but the offsets stay valid because nothing writes to the stream
  // after `Show` returns.
  for (std::size_t at = output.str().find(prompt); at != std::string::npos;
       at = output.str().find(prompt, at + 1)) {
    ++prompts;
  }
  EXPECT_EQ(prompts, c.prompts);
}

// The prompt count is one more than the number of refused lines. In "maybe\n\nyes\nok\n" three
// lines name no button of an OK/Cancel box, so "ok" answers the fourth prompt. "ye" is refused
// because only the full name or its first letter counts. After "what\n" the second prompt meets
// end of input, which gives No.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalReplies,
    testing::Values(
        // Names in any case, and first letters.
        ReplyCase{kMessageBoxOkCancel, "ok\n", kAnswerOk, 1},
        ReplyCase{kMessageBoxOkCancel, "CANCEL\n", kAnswerCancel, 1},
        ReplyCase{kMessageBoxOkCancel, "c\n", kAnswerCancel, 1},
        ReplyCase{kMessageBoxOkCancel, "  O \n", kAnswerOk, 1},
        ReplyCase{kMessageBoxYesNo, "Yes\n", kAnswerYes, 1},
        ReplyCase{kMessageBoxYesNo, "n\n", kAnswerNo, 1},
        ReplyCase{kMessageBoxYesNo, "Y", kAnswerYes, 1},  // last line without newline
        ReplyCase{kMessageBoxOk, "OK\n", kAnswerOk, 1},
        ReplyCase{kMessageBoxYesNoCancel, "cancel\n", kAnswerCancel, 1},
        ReplyCase{kMessageBoxRetryCancel, "r\n", kAnswerRetry, 1},
        ReplyCase{kMessageBoxAbortRetryIgnore, "ignore\n", kAnswerIgnore, 1},
        // Icon bits do not change the buttons.
        ReplyCase{kMessageBoxYesNo | kMessageBoxIconQuestion, "no\n", kAnswerNo, 1},
        // Unrecognised and empty replies ask again.
        ReplyCase{kMessageBoxOkCancel, "maybe\n\nyes\nok\n", kAnswerOk, 4},
        ReplyCase{kMessageBoxYesNo, "ok\nyess\nye\nno\n", kAnswerNo, 4},
        // End of input does nothing by accident.
        ReplyCase{kMessageBoxOkCancel, "", kAnswerCancel, 1},
        ReplyCase{kMessageBoxYesNo, "", kAnswerNo, 1}, ReplyCase{kMessageBoxOk, "", kAnswerOk, 1},
        ReplyCase{kMessageBoxYesNo, "what\n", kAnswerNo, 2},
        // An unknown button code still gives an answerable box.
        ReplyCase{0xE, "", kAnswerOk, 1}));

// The icon bit leaves no trace in the text, and the prompt ends in a space with no newline, so the
// reply is typed on the same line.
TEST(TerminalMessageBox, PrintsCaptionTextAndButtons) {
  std::istringstream input("no\n");
  std::ostringstream output;
  TerminalMessageBox box(input, output);
  ASSERT_EQ(box.Show("Stop the saver?", "Mirror", kMessageBoxYesNo | kMessageBoxIconWarning),
            kAnswerNo);
  EXPECT_EQ(output.str(), "Mirror\nStop the saver?\n[Yes/No] ");
}

// The long line starts with "y" but must not count as Yes. It costs exactly one extra prompt: if
// its tail stayed in the stream, it would be read as further replies and more prompts would
// appear.
TEST(TerminalMessageBox, OverlongReplyIsCutAndItsLineDropped) {
  std::istringstream input(std::string(100000, 'y') + "\nyes\n");
  std::ostringstream output;
  TerminalMessageBox box(input, output);
  EXPECT_EQ(box.Show("t", "c", kMessageBoxYesNo), kAnswerYes);
  EXPECT_EQ(output.str(), "c\nt\n[Yes/No] [Yes/No] ");
}

// The first button and the escape answer are separate: Yes/No leads with Yes but escapes to No,
// while a lone OK serves as both. The question icon has no kind of its own and becomes
// Information.
TEST(MessageBoxLayout, ButtonsDefaultFirstAndIcons) {
  struct Case {
    std::uint32_t style;
    const char* prompt;
    int firstAnswer;
    int escapeAnswer;
    MessageBoxIcon icon;
  } cases[] = {
      {kMessageBoxOk, "[OK]", kAnswerOk, kAnswerOk, MessageBoxIcon::None},
      {kMessageBoxOkCancel | kMessageBoxIconError, "[OK/Cancel]", kAnswerOk, kAnswerCancel,
       MessageBoxIcon::Error},
      {kMessageBoxYesNo | kMessageBoxIconQuestion, "[Yes/No]", kAnswerYes, kAnswerNo,
       MessageBoxIcon::Information},
      {kMessageBoxYesNoCancel | kMessageBoxIconWarning, "[Yes/No/Cancel]", kAnswerYes,
       kAnswerCancel, MessageBoxIcon::Warning},
      {kMessageBoxOk | kMessageBoxIconInformation, "[OK]", kAnswerOk, kAnswerOk,
       MessageBoxIcon::Information},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    const MessageBoxLayout layout = LayoutForStyle(c.style);
    EXPECT_EQ(ButtonPrompt(layout), c.prompt);
    // This has to stop the test, because `front()` on an empty vector is undefined.
    ASSERT_FALSE(layout.buttons.empty());
    EXPECT_EQ(layout.buttons.front().answer, c.firstAnswer);
    EXPECT_EQ(layout.escapeAnswer, c.escapeAnswer);
    EXPECT_EQ(layout.icon, c.icon);
  }
}

}  // namespace
}  // namespace vx::backend
