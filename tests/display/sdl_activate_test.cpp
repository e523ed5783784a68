// Activating the SDL backend makes it current only where a display can be
// reached, and deactivating it brings the headless backend back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "backend/sdl.h"

namespace vx::backend {
namespace {

// Unsets a variable for the scope of a test.
class Unset {
 public:
  explicit Unset(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
    unsetenv(name);
  }
  ~Unset() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(SdlActivate, MakesTheSdlBackendCurrentAndDeactivateRestoresHeadless) {
  if (!sdl::Activate()) GTEST_SKIP() << "no display can be reached";
  EXPECT_STREQ(Current().Name(), "sdl");
  Backend* active = &Current();
  EXPECT_TRUE(sdl::Activate());  // a second call keeps the backend it has
  EXPECT_EQ(&Current(), active);
  sdl::Deactivate();
  EXPECT_STREQ(Current().Name(), "headless");
  sdl::Deactivate();  // harmless when nothing is active
  EXPECT_STREQ(Current().Name(), "headless");
}

TEST(SdlActivate, WithoutADisplayNothingChanges) {
  const Unset display("DISPLAY");
  const Unset wayland("WAYLAND_DISPLAY");
  EXPECT_EQ(sdl::Open(), nullptr);
  EXPECT_FALSE(sdl::Activate());
  EXPECT_STREQ(Current().Name(), "headless");
}

}  // namespace
}  // namespace vx::backend
