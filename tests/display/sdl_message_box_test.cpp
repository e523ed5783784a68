// The SDL message box is modal, shows the caption as its title, and takes
// Enter for the default (first) button and Escape for Cancel or No.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "sdl_fixture.h"

namespace vx::test {
namespace {

struct BoxCase {
  std::uint32_t style;
  const char* key;
  int answer;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << "style 0x" << std::hex << c.style << " key " << c.key;
}

class SdlMessageBox : public SdlDisplayTest, public testing::WithParamInterface<BoxCase> {};

TEST_P(SdlMessageBox, KeysAnswerTheBox) {
  const BoxCase& c = GetParam();
  const std::string caption = "vx box " + std::to_string(c.style) + c.key;
  // The answer comes from another process once the box is on the screen, and
  // again while the box stays (a key sent before it was ready is lost). Not a
  // thread of ours: SDL shows the box from a forked child, which must not
  // inherit a lock that a thread of ours holds.
  const std::string done = testing::TempDir() + "answered-" + std::to_string(c.style) + c.key;
  std::remove(done.c_str());
  const std::string answerer =
      "for i in $(seq 300); do"
      "  box=$(xwininfo -root -tree | grep -F '\"" +
      caption +
      "\"' | awk '{print $1}');"
      "  if [ -n \"$box\" ]; then timeout 10 xdotool key --window \"$box\" " +
      c.key +
      ";"
      "  seen=1; elif [ -n \"$seen\" ]; then break; fi; sleep 0.1;"
      " done; touch '" +
      done + "'";
  ASSERT_EQ(std::system(("(" + answerer + ") >/dev/null 2>&1 &").c_str()), 0);
  EXPECT_EQ(Backend().ShowMessageBox("Answer me", caption, c.style), c.answer);
  // A key the answerer is still sending would reach the next case's box: xdotool
  // types into whichever window has the focus when its target has it.
  for (int i = 0; i < 200 && std::ifstream(done).fail(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SdlMessageBox,
                         testing::Values(BoxCase{0x0, "Return", 1}, BoxCase{0x0, "Escape", 1},
                                         BoxCase{0x1 | 0x10, "Return", 1},
                                         BoxCase{0x1 | 0x10, "Escape", 2},
                                         BoxCase{0x4 | 0x20, "Return", 6},
                                         BoxCase{0x4 | 0x30, "Escape", 7}));

}  // namespace
}  // namespace vx::test
