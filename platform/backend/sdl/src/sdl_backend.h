// The Backend on SDL2: owns SDL's video for its lifetime and the SDL windows
// it made; a NativeWindow is the SDL window id.
#pragma once

#include <SDL.h>

#include <deque>
#include <map>
#include <memory>

#include "backend/backend.h"
#include "frame_presenter.h"

namespace vx::backend::sdl {

class SdlBackend final : public Backend {
 public:
  SdlBackend();  // SDL's video must be up; the destructor takes it down
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  const char* Name() const override { return "sdl"; }
  std::vector<DisplayInfo> Displays() override;

  NativeWindow CreateNativeWindow(const WindowDesc& desc) override;
  void DestroyNativeWindow(NativeWindow window) override;
  void SetWindowVisible(NativeWindow window, bool visible) override;
  void SetWindowBounds(NativeWindow window, int x, int y, int width, int height) override;
  void SetWindowTitle(NativeWindow window, const std::string& title) override;
  bool SetWindowFullscreen(NativeWindow window, bool fullscreen, int display,
                           const DisplayMode& mode) override;
  void RaiseAndFocus(NativeWindow window) override;
  void SetWindowMinimized(NativeWindow window, bool minimized) override;

  bool PollEvent(Event& event) override;
  bool WaitEvent(Event& event, int timeoutMs) override;
  void PointerPosition(int& x, int& y) override;

  void SetSystemCursorVisible(NativeWindow window, bool visible) override;
  void SetSystemCursorShape(NativeWindow window, SystemCursorShape shape) override;
  void SetColorCursor(NativeWindow window, const std::uint32_t* argb, int width, int height,
                      int hotX, int hotY) override;
  void SetColorCursorVisible(NativeWindow window, bool visible) override;

  int ShowMessageBox(const std::string& text, const std::string& caption,
                     std::uint32_t style) override;

  void PresentFrame(NativeWindow window, const void* pixels, std::uint32_t width,
                    std::uint32_t height, std::uint32_t pitch, bool waitForRefresh) override;
  std::uint64_t PresentFrameChange(NativeWindow window, const void* pixels, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t pitch, std::uint64_t since,
                                   const FrameRect& changed, bool waitForRefresh) override;

  // OpenGL on our windows, for the hardware device (gl_contexts.cpp).
  void* CreateGLContext(NativeWindow window, int major, int minor) override;
  void DestroyGLContext(void* context) override;
  bool MakeGLCurrent(NativeWindow window, void* context) override;
  void SwapGLWindow(NativeWindow window, int interval) override;
  void GLDrawableSize(NativeWindow window, int& width, int& height) override;

  // Another program's X window as one of ours, for frames only (see sdl.h).
  NativeWindow AdoptForeignWindow(unsigned long xid);
  bool ForeignWindowSize(NativeWindow window, int& width, int& height);
  void SetFramed(NativeWindow window);

 private:
  struct WindowState {
    SDL_Window* window = nullptr;
    std::unique_ptr<FramePresenter> presenter;
    bool systemCursorVisible = true;
    SystemCursorShape systemCursorShape = SystemCursorShape::Arrow;
    bool colorCursorVisible = false;
    SDL_Cursor* colorCursor = nullptr;
    bool fullscreen = false;
    SDL_Rect windowedBounds{};     // restored when full screen ends
    bool foreign = false;          // adopted: its owner alone places and shows it
    std::uint64_t shownFrame = 0;  // the id of the frame the presenter put last; 0: none
  };

  WindowState* Find(NativeWindow window);
  // Only windows that are ours to place, show and give a cursor.
  WindowState* FindOwn(NativeWindow window);
  void ApplyCursor(const WindowState& state);
  void DropColorCursor(WindowState& state);
  // Takes one SDL event off the queue into pending_; false when none waited.
  bool Pump(int timeoutMs, bool wait);
  void Observe(const SDL_Event& sdlEvent);

  std::map<NativeWindow, WindowState> windows_;
  SDL_Cursor* sizeAllCursor_ = nullptr;  // made when first asked for
  std::deque<Event> pending_;
  std::uint64_t lastFrameId_ = 0;
};

}  // namespace vx::backend::sdl
