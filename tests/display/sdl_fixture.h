// A fixture for tests of the SDL backend on the test X server: opens the
// backend (skipping when no display can be reached) and waits for events.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "backend/sdl.h"
#include "x_server.h"

namespace vx::test {

class SdlDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    backend_ = backend::sdl::Open();
    if (backend_ == nullptr) GTEST_SKIP() << "no display can be reached";
    ASSERT_TRUE(x_.Connected());
  }

  backend::Backend& Backend() { return *backend_; }

  // The first event that matches, dropping the others; nullopt after the timeout.
  std::optional<backend::Event> WaitFor(const std::function<bool(const backend::Event&)>& match,
                                        int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      backend::Event event;
      if (backend_->WaitEvent(event, 100) && match(event)) return event;
    }
    return std::nullopt;
  }

  // A visible window whose first expose has arrived.
  backend::NativeWindow ShowWindow(const std::string& title, int x, int y, int width, int height) {
    backend::WindowDesc desc;
    desc.title = title;
    desc.x = x;
    desc.y = y;
    desc.width = width;
    desc.height = height;
    const backend::NativeWindow window = backend_->CreateNativeWindow(desc);
    EXPECT_NE(window, 0u);
    backend_->SetWindowVisible(window, true);
    EXPECT_TRUE(WaitFor([&](const backend::Event& e) {
      return e.type == backend::EventType::Exposed && e.window == window;
    }));
    return window;
  }

  // Repeats `check` until it holds or the timeout passes; the server draws
  // asynchronously to us.
  static bool Eventually(const std::function<bool()>& check, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (check()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  XServer x_;
  std::unique_ptr<backend::Backend> backend_;
};

}  // namespace vx::test
