// vexarel's command line: where it draws, with which files, and what it refuses.
#include "options.h"

#include <gtest/gtest.h>

namespace vexarel {
namespace {

struct Case {
  std::vector<std::string> arguments;
  const char* daemonWindow;
  Target target;
  unsigned long windowId;
};

TEST(VexarelOptions, WhereItDraws) {
  const Case cases[] = {
      {{}, nullptr, Target::OwnWindow, 0},
      {{"--window"}, nullptr, Target::OwnWindow, 0},
      {{"--root"}, nullptr, Target::RootWindow, 0},
      {{"-root"}, nullptr, Target::RootWindow, 0},
      {{"--window-id", "0x1c00007"}, nullptr, Target::GivenWindow, 0x1c00007},
      {{"-window-id", "29360135"}, nullptr, Target::GivenWindow, 29360135},
      {{"--window-id", "0XABCDEF"}, nullptr, Target::GivenWindow, 0xABCDEF},
      // --window-id wins over --root, wherever it stands.
      {{"--root", "--window-id", "42"}, nullptr, Target::GivenWindow, 42},
      {{"--window-id", "42", "-root"}, nullptr, Target::GivenWindow, 42},
      // The daemon's window, with --root as XScreenSaver passes it, or alone.
      {{"--root"}, "0x400008", Target::GivenWindow, 0x400008},
      {{}, "4194312", Target::GivenWindow, 4194312},
      // An explicit --window-id wins over the environment; an empty variable is none.
      {{"--window-id", "7"}, "0x400008", Target::GivenWindow, 7},
      {{"--root"}, "", Target::RootWindow, 0},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined + "| " + (c.daemonWindow ? c.daemonWindow : "(unset)"));
    Options options;
    std::string problem;
    ASSERT_TRUE(ParseOptions(c.arguments, c.daemonWindow, options, problem)) << problem;
    EXPECT_EQ(options.target, c.target);
    if (c.target == Target::GivenWindow) {
      EXPECT_EQ(options.windowId, c.windowId);
    }
  }
}

TEST(VexarelOptions, FilesAndFrameRate) {
  Options options;
  std::string problem;
  ASSERT_TRUE(ParseOptions({"-shape", "/m/oval.x", "--picture", "lake.jpg", "-fps"}, nullptr,
                           options, problem));
  EXPECT_EQ(options.shape, "/m/oval.x");
  EXPECT_EQ(options.picture, "lake.jpg");
  EXPECT_TRUE(options.showFps);

  // Without them, the saved settings stay: nothing is named, no rate is shown.
  ASSERT_TRUE(ParseOptions({"--root"}, nullptr, options, problem));
  EXPECT_TRUE(options.shape.empty());
  EXPECT_TRUE(options.picture.empty());
  EXPECT_FALSE(options.showFps);
}

TEST(VexarelOptions, Refusals) {
  const std::vector<std::vector<std::string>> bad = {
      {"--window-id"},
      {"--window-id", ""},
      {"--window-id", "0"},
      {"--window-id", "0x"},
      {"--window-id", "-5"},
      {"--window-id", "12abc"},
      {"--window-id", "0x1g"},
      {"--window-id", "0x100000000"},
      {"--window-id", "99999999999999999999"},
      {"--shape"},
      {"--shape", ""},
      {"--picture"},
      {"--frobnicate"},
      {"root"},
      {"---root"},
  };
  for (const auto& arguments : bad) {
    std::string joined;
    for (const auto& a : arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    Options options;
    std::string problem;
    EXPECT_FALSE(ParseOptions(arguments, nullptr, options, problem));
    EXPECT_FALSE(problem.empty());
  }
  // A daemon variable that names no window is refused too, unless --window-id overrides it.
  Options options;
  std::string problem;
  EXPECT_FALSE(ParseOptions({"--root"}, "window", options, problem));
  EXPECT_TRUE(ParseOptions({"--window-id", "9"}, "window", options, problem));
}

TEST(VexarelOptions, WindowIdLimits) {
  unsigned long id = 0;
  EXPECT_TRUE(ParseWindowId("0xffffffff", id));
  EXPECT_EQ(id, 0xffffffffUL);
  EXPECT_TRUE(ParseWindowId("4294967295", id));
  EXPECT_EQ(id, 4294967295UL);
  EXPECT_FALSE(ParseWindowId("4294967296", id));
  EXPECT_TRUE(ParseWindowId("010", id));  // decimal, not octal
  EXPECT_EQ(id, 10UL);
}

}  // namespace
}  // namespace vexarel
