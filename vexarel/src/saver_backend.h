// The backend as vexarel's scene sees it: the real one, except that the
// application's window is the daemon's window when there is one, input to
// that window never reaches the program (it belongs to the daemon), error
// boxes go to standard error (nobody could answer them behind a running
// screensaver) and frames can carry the frame rate.
#pragma once

#include <backend/backend.h>

#include <cstdint>
#include <vector>

#include "fps_overlay.h"

namespace vexarel {

class SaverBackend final : public vx::backend::Backend {
 public:
  // `given` is an adopted window of `real` that the first window the program
  // creates becomes; 0 when the program has a window of its own.
  SaverBackend(vx::backend::Backend& real, vx::backend::NativeWindow given, bool showFps);

  const char* Name() const override { return real_.Name(); }
  std::vector<vx::backend::DisplayInfo> Displays() override { return real_.Displays(); }

  vx::backend::NativeWindow CreateNativeWindow(const vx::backend::WindowDesc& desc) override;
  void DestroyNativeWindow(vx::backend::NativeWindow window) override;
  void SetWindowVisible(vx::backend::NativeWindow window, bool visible) override {
    real_.SetWindowVisible(window, visible);
  }
  void SetWindowBounds(vx::backend::NativeWindow window, int x, int y, int width,
                       int height) override {
    real_.SetWindowBounds(window, x, y, width, height);
  }
  void SetWindowTitle(vx::backend::NativeWindow window, const std::string& title) override {
    real_.SetWindowTitle(window, title);
  }
  bool SetWindowFullscreen(vx::backend::NativeWindow window, bool fullscreen, int display,
                           const vx::backend::DisplayMode& mode) override {
    return real_.SetWindowFullscreen(window, fullscreen, display, mode);
  }
  void RaiseAndFocus(vx::backend::NativeWindow window) override { real_.RaiseAndFocus(window); }
  void SetWindowMinimized(vx::backend::NativeWindow window, bool minimized) override {
    real_.SetWindowMinimized(window, minimized);
  }

  bool PollEvent(vx::backend::Event& event) override;
  bool WaitEvent(vx::backend::Event& event, int timeoutMs) override;
  void PointerPosition(int& x, int& y) override { real_.PointerPosition(x, y); }

  void SetSystemCursorVisible(vx::backend::NativeWindow window, bool visible) override {
    real_.SetSystemCursorVisible(window, visible);
  }
  void SetSystemCursorShape(vx::backend::NativeWindow window,
                            vx::backend::SystemCursorShape shape) override {
    real_.SetSystemCursorShape(window, shape);
  }
  void SetColorCursor(vx::backend::NativeWindow window, const std::uint32_t* argb, int width,
                      int height, int hotX, int hotY) override {
    real_.SetColorCursor(window, argb, width, height, hotX, hotY);
  }
  void SetColorCursorVisible(vx::backend::NativeWindow window, bool visible) override {
    real_.SetColorCursorVisible(window, visible);
  }

  int ShowMessageBox(const std::string& text, const std::string& caption,
                     std::uint32_t style) override;

  void PresentFrame(vx::backend::NativeWindow window, const void* pixels, std::uint32_t width,
                    std::uint32_t height, std::uint32_t pitch, bool waitForRefresh) override;
  // With the rate drawn, the frame is a copy: only what changed and the
  // rate's box are copied and put again.
  std::uint64_t PresentFrameChange(vx::backend::NativeWindow window, const void* pixels,
                                   std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
                                   std::uint64_t since, const vx::backend::FrameRect& changed,
                                   bool waitForRefresh) override;

 private:
  // Input and activation changes of the daemon's window are the daemon's.
  bool Dropped(const vx::backend::Event& event) const;

  vx::backend::Backend& real_;
  vx::backend::NativeWindow given_;
  bool givenHandedOut_ = false;
  bool showFps_;
  FpsCounter fps_;
  // Copies the frame (only `part` of it when given) and draws the rate on it.
  bool Compose(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
               const vx::backend::FrameRect* part);

  std::vector<std::uint32_t> frame_;  // a copy to draw the rate on
  std::uint32_t frameWidth_ = 0;
  std::uint32_t frameHeight_ = 0;
  vx::backend::FrameRect textBox_;  // where the rate was drawn on frame_
  std::uint64_t shownFrame_ = 0;    // the real backend's id for frame_ as last put; 0: none
};

}  // namespace vexarel
