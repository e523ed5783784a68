// The file chooser's filter patterns, as the platform matches them.
#include <gtest/gtest.h>

#include "backend/file_patterns.h"

namespace {

// Checks that a name must fit one of the semicolon-separated patterns as a whole, with case and
// blanks around a pattern ignored and an empty list matching nothing.
TEST(FilePattern, MatchesWithoutRegardToCase) {
  struct Case {
    const char* name;
    const char* patterns;
    bool matches;
  };
  const Case cases[] = {
      {"lake.jpg", "*.jpg", true},
      {"LAKE.JPG", "*.jpg", true},
      {"tiles.Tga", "*.tga", true},
      {"shape.x", "*.x", true},
      {"shape.xx", "*.x", false},
      {"shape.x.bak", "*.x", false},
      {"readme", "*.*", true},  // the platform's "all files" takes names without a dot
      {"a.b.c", "*.*", true},
      {"photo.png", "*.jpg;*.png", true},
      {"photo.png", "*.jpg; *.PNG ", true},
      {"photo.gif", "*.jpg;*.png", false},
      {"a1.x", "a?.x", true},
      {"a12.x", "a?.x", false},
      {"anything", "", false},
      {"anything", ";;", false},
      {"", "*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vx::backend::MatchesFilePattern(c.name, c.patterns), c.matches)
        << c.name << " against \"" << c.patterns << "\"";
  }
}

// The name holds no b, so the match can only fail. A matcher that tried every way of sharing 5000
// letters among 200 stars would not finish in useful time; returning at all is half the check.
TEST(FilePattern, LongInputsStayLinear) {
  std::string name(5000, 'a');
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "*a";
  pattern += "b";
  EXPECT_FALSE(vx::backend::MatchesFilePattern(name, pattern));
}

}  // namespace
