// The SDL2 backend's windows, events, pointer and cursors; displays, frames and
// message boxes are delegated to their own files.
#include "sdl_backend.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "display_modes.h"
#include "event_translation.h"
#include "sdl_message_box.h"

namespace vx::backend::sdl {
namespace {

// Keeps one WindowState per SDL window in windows_, keyed by SDL's window id, and carries out
// backend calls on the state that Find or FindOwn returns. For input, Pump takes one SDL event,
// lets Observe react to it and has TranslateEvent append the results to pending_, which PollEvent
// and WaitEvent empty from the front. Cursor setters store their wish in the window's state, and
// ApplyCursor decides whether it reaches SDL's single cursor. Frames go to the window's presenter
// and are numbered from lastFrameId_, so a later partial update can be matched against what the
// window shows.
constexpr int kMaxWindowSide = 16384;
constexpr int kMaxCursorSide = 256;

// Zero and negative sides become 1 and 20000 becomes 16384, so SDL is never asked for an empty or
// huge window.
int ClampSide(int side) {
  return std::clamp(side, 1, kMaxWindowSide);
}

// Counts on the monotonic clock, so a change of the system time neither shortens nor stretches a
// wait. Fractions of a millisecond are cut off.
std::int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A mode of 0 by 0 means the desktop's own, and a zero refresh rate or format matches whatever the
// desktop has. On a 1920x1080 desktop at 60 Hz, 1920x1080 with rate 0 matches, while the same size
// at 75 does not and leads to a real mode change.
bool IsDesktopMode(const SDL_DisplayMode& desktop, const DisplayMode& mode) {
  if (mode.width == 0 && mode.height == 0) return true;
  const DisplayMode ours = ToDisplayMode(desktop);
  return mode.width == ours.width && mode.height == ours.height &&
         (mode.refreshRate == 0 || mode.refreshRate == ours.refreshRate) &&
         (mode.format == 0 || mode.format == ours.format);
}

}  // namespace

SdlBackend::SdlBackend() = default;

// Presenters go before their windows because they own renderers and textures made on them, and all
// of it goes before the video subsystem is shut down.
SdlBackend::~SdlBackend() {
  for (auto& [id, state] : windows_) {
    state.presenter.reset();
    DropColorCursor(state);
    SDL_DestroyWindow(state.window);
  }
  windows_.clear();
  if (sizeAllCursor_ != nullptr) {
    // The cursor may be the current one, so SDL is switched to its default before it is freed.
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(sizeAllCursor_);
  }
  // Pairs with the SDL_InitSubSystem in Open. SDL as a whole is shut down only when no other
  // subsystem is still in use by the program.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::vector<DisplayInfo> SdlBackend::Displays() {
  return QueryDisplays();
}

// Finds our own and adopted windows alike. The pointer leads into windows_ and must not be used
// after that entry is erased.
SdlBackend::WindowState* SdlBackend::Find(NativeWindow window) {
  const auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

// Treats an adopted window as unknown, so calls that move, hide, retitle or set the cursor of a
// window leave other programs' windows alone.
SdlBackend::WindowState* SdlBackend::FindOwn(NativeWindow window) {
  WindowState* state = Find(window);
  return state != nullptr && !state->foreign ? state : nullptr;
}

NativeWindow SdlBackend::CreateNativeWindow(const WindowDesc& desc) {
  // Our windows are frameless popups, so the outer size is the client size.
  Uint32 flags = SDL_WINDOW_BORDERLESS;
  if (!desc.visible) flags |= SDL_WINDOW_HIDDEN;
  SDL_Window* window = nullptr;
#if !defined(__SANITIZE_ADDRESS__)
  // Made for OpenGL from the start, so the hardware device can draw on it
  // (sanitizer builds make no contexts, see gl_contexts.cpp); frames from
  // memory go to its window surface all the same.
  window = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, ClampSide(desc.width),
                            ClampSide(desc.height), flags | SDL_WINDOW_OPENGL);
#endif
  // Without OpenGL on this display the window still shows frames from memory.
  if (window == nullptr) {
    // Reached when the OpenGL attempt failed or was compiled out. Such a window lacks the OpenGL
    // flag, so CreateGLContext returns null for it.
    window = SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, ClampSide(desc.width),
                              ClampSide(desc.height), flags);
  }
  if (window == nullptr) return 0;
  const NativeWindow id = SDL_GetWindowID(window);
  // 0 is the value for "no window" towards callers, so a window without an id could never be
  // addressed again and is destroyed.
  if (id == 0) {
    SDL_DestroyWindow(window);
    return 0;
  }
  WindowState& state = windows_[id];
  state.window = window;
  state.presenter = std::make_unique<FramePresenter>(window);
  return id;
}

// Works for adopted windows too. The presenter must release its renderer while the SDL window
// still exists, and the colour cursor must be dropped before the erase ends the life of `state`.
void SdlBackend::DestroyNativeWindow(NativeWindow window) {
  WindowState* state = Find(window);
  if (state == nullptr) return;
  state->presenter.reset();
  SDL_DestroyWindow(state->window);
  DropColorCursor(*state);
  windows_.erase(window);
  // Events still queued for it would name a window that no longer exists.
  std::erase_if(pending_, [window](const Event& event) { return event.window == window; });
}

void SdlBackend::SetWindowVisible(NativeWindow window, bool visible) {
  if (WindowState* state = FindOwn(window)) {
    if (visible) {
      SDL_ShowWindow(state->window);
    } else {
      SDL_HideWindow(state->window);
    }
  }
}

void SdlBackend::SetWindowBounds(NativeWindow window, int x, int y, int width, int height) {
  WindowState* state = FindOwn(window);
  if (state == nullptr) return;
  // Clamped before the branch, so bounds stored for later obey the same limits as those applied
  // now.
  const SDL_Rect bounds{x, y, ClampSide(width), ClampSide(height)};
  if (state->fullscreen) {
    state->windowedBounds = bounds;  // applied when full screen ends
    return;
  }
  SDL_SetWindowPosition(state->window, bounds.x, bounds.y);
  SDL_SetWindowSize(state->window, bounds.w, bounds.h);
}

void SdlBackend::SetWindowTitle(NativeWindow window, const std::string& title) {
  if (WindowState* state = FindOwn(window)) SDL_SetWindowTitle(state->window, title.c_str());
}

// Enters or leaves full screen, or changes display or mode while in it. The state's fullscreen
// flag changes only after SDL has accepted the request, so after a refusal it still tells the mode
// the window was in.
bool SdlBackend::SetWindowFullscreen(NativeWindow window, bool fullscreen, int display,
                                     const DisplayMode& mode) {
  WindowState* state = FindOwn(window);
  if (state == nullptr) return false;
  if (!fullscreen) {
    if (!state->fullscreen) return true;
    if (SDL_SetWindowFullscreen(state->window, 0) != 0) return false;
    state->fullscreen = false;
    // These are the bounds saved on entry, or newer ones that SetWindowBounds stored meanwhile.
    const SDL_Rect& b = state->windowedBounds;
    SDL_SetWindowPosition(state->window, b.x, b.y);
    SDL_SetWindowSize(state->window, b.w, b.h);
    return true;
  }
  if (display < 0 || display >= SDL_GetNumVideoDisplays()) return false;
  SDL_DisplayMode desktop{};
  SDL_Rect displayBounds{};
  if (SDL_GetDesktopDisplayMode(display, &desktop) != 0 ||
      SDL_GetDisplayBounds(display, &displayBounds) != 0) {
    return false;
  }
  // Saved only when coming from windowed mode. Going from one full-screen mode to another would
  // otherwise overwrite them with the size of the display.
  if (!state->fullscreen) {
    SDL_GetWindowPosition(state->window, &state->windowedBounds.x, &state->windowedBounds.y);
    SDL_GetWindowSize(state->window, &state->windowedBounds.w, &state->windowedBounds.h);
  }
  // This flag keeps the desktop's video mode; only a request that differs from it takes the branch
  // that changes the mode.
  Uint32 flag = SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (!IsDesktopMode(desktop, mode)) {
    SDL_DisplayMode wanted{};
    wanted.w = static_cast<int>(mode.width);
    wanted.h = static_cast<int>(mode.height);
    wanted.refresh_rate = static_cast<int>(mode.refreshRate);
    SDL_DisplayMode closest{};
    // SDL may answer with a larger mode than asked for, such as 1024x768 for 1000x700. That is
    // refused, but a different refresh rate or format is accepted.
    if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr || closest.w != wanted.w ||
        closest.h != wanted.h) {
      return false;
    }
    if (SDL_SetWindowDisplayMode(state->window, &closest) != 0) return false;
    flag = SDL_WINDOW_FULLSCREEN;
  }
  // Cover the display before asking: full screen then lands on that display,
  // and a desktop without a window manager, which ignores the request, still
  // shows the window over the whole display.
  SDL_SetWindowPosition(state->window, displayBounds.x, displayBounds.y);
  // With a mode change the desktop's bounds are not the size the display will have, so only the
  // position is set then.
  if (flag == SDL_WINDOW_FULLSCREEN_DESKTOP) {
    SDL_SetWindowSize(state->window, displayBounds.w, displayBounds.h);
  }
  if (SDL_SetWindowFullscreen(state->window, flag) != 0) return false;
  state->fullscreen = true;
  return true;
}

void SdlBackend::RaiseAndFocus(NativeWindow window) {
  if (WindowState* state = FindOwn(window)) {
    SDL_RaiseWindow(state->window);
    SDL_SetWindowInputFocus(state->window);  // not every video driver can; raising is enough there
  }
}

void SdlBackend::SetWindowMinimized(NativeWindow window, bool minimized) {
  if (WindowState* state = FindOwn(window)) {
    if (minimized) {
      SDL_MinimizeWindow(state->window);
    } else {
      SDL_RestoreWindow(state->window);
    }
  }
}

// Reacts to SDL events that affect the backend itself, whether or not TranslateEvent makes an
// Event of them: SHOWN and ENTER, for example, never reach the caller.
void SdlBackend::Observe(const SDL_Event& sdlEvent) {
  if (sdlEvent.type == SDL_WINDOWEVENT) {
    switch (sdlEvent.window.event) {
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (WindowState* state = Find(sdlEvent.window.windowID)) {
          // Partial updates rely on the window still showing the last frame. This makes the
          // presenter ignore the caller's change rectangle once and put everything, so shownFrame
          // can stay as it is.
          if (state->presenter) state->presenter->ShowWholeNextFrame();
        }
        break;
      default:
        break;
    }
  }
  // SDL has one cursor for all its windows: take the state of the window the
  // pointer enters.
  if (sdlEvent.type == SDL_WINDOWEVENT && sdlEvent.window.event == SDL_WINDOWEVENT_ENTER) {
    if (WindowState* state = FindOwn(sdlEvent.window.windowID)) ApplyCursor(*state);
  }
}

// Handles at most one SDL event. True means one was taken, not that pending_ grew, so callers must
// check the queue again. When `wait` is set, a negative timeout waits without limit.
bool SdlBackend::Pump(int timeoutMs, bool wait) {
  SDL_Event sdlEvent;
  int got = 0;
  if (!wait) {
    got = SDL_PollEvent(&sdlEvent);
  } else if (timeoutMs < 0) {
    got = SDL_WaitEvent(&sdlEvent);
  } else {
    got = SDL_WaitEventTimeout(&sdlEvent, timeoutMs);
  }
  if (got == 0) return false;
  Observe(sdlEvent);
  TranslateEvent(sdlEvent, pending_);
  return true;
}

// Hands out leftovers first, since one text input can queue several Events. Otherwise it goes
// through SDL events until one yields an Event or SDL has no more.
bool SdlBackend::PollEvent(Event& event) {
  while (pending_.empty()) {
    if (!Pump(0, false)) return false;
  }
  event = pending_.front();
  pending_.pop_front();
  return true;
}

bool SdlBackend::WaitEvent(Event& event, int timeoutMs) {
  // Fixed once at the start, so ignored events use up the time instead of restarting it: with a
  // timeout of 100 and a window move after 30 ms, the next wait is 70. A negative timeout never
  // looks at it.
  const std::int64_t deadline = MonotonicMs() + std::max(timeoutMs, 0);
  // Events nobody needs (window moves, keymap changes) do not end the wait.
  while (pending_.empty()) {
    int remaining = -1;
    if (timeoutMs >= 0) {
      remaining = static_cast<int>(std::max<std::int64_t>(deadline - MonotonicMs(), 0));
      // When time is up, and at once for a timeout of 0, one last look is taken without waiting.
      // Passing on a negative remainder would make Pump wait forever, hence the floor of 0 above.
      if (remaining == 0) return PollEvent(event);
    }
    // With a time limit, a false from Pump just goes round again and the clock decides. Without
    // one it means SDL's wait failed, and trying again could loop forever.
    if (!Pump(remaining, true) && timeoutMs < 0) return false;
  }
  event = pending_.front();
  pending_.pop_front();
  return true;
}

// The position is in desktop coordinates, unlike the window-relative ones in mouse Events.
void SdlBackend::PointerPosition(int& x, int& y) {
  x = 0;
  y = 0;
  SDL_GetGlobalMouseState(&x, &y);
}

void SdlBackend::ApplyCursor(const WindowState& state) {
  // SDL's cursor is shared by its windows; only the window under the pointer
  // (or any, when the pointer is over none) decides it.
  SDL_Window* focus = SDL_GetMouseFocus();
  if (focus != nullptr && focus != state.window) return;
  // A visible colour cursor wins over the system cursor. If it is marked visible but has no image,
  // the system cursor's own setting decides.
  if (state.colorCursorVisible && state.colorCursor != nullptr) {
    SDL_SetCursor(state.colorCursor);
    // Showing is needed as well as setting, because another window's state may have hidden the
    // shared cursor.
    SDL_ShowCursor(SDL_ENABLE);
  } else if (state.systemCursorVisible) {
    SDL_Cursor* cursor = SDL_GetDefaultCursor();
    if (state.systemCursorShape == SystemCursorShape::SizeAll) {
      if (sizeAllCursor_ == nullptr) {
        // Made on first need, shared by all windows and freed in the destructor. If SDL cannot
        // make it, the default cursor stays in use.
        sizeAllCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
      }
      if (sizeAllCursor_ != nullptr) cursor = sizeAllCursor_;
    }
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
  } else {
    SDL_ShowCursor(SDL_DISABLE);
  }
}

// Leaves colorCursorVisible untouched, so an image set later appears without being switched on
// again.
void SdlBackend::DropColorCursor(WindowState& state) {
  if (state.colorCursor == nullptr) return;
  // SDL must not be left with a freed cursor as its current one.
  if (SDL_GetCursor() == state.colorCursor) SDL_SetCursor(SDL_GetDefaultCursor());
  SDL_FreeCursor(state.colorCursor);
  state.colorCursor = nullptr;
}

void SdlBackend::SetSystemCursorVisible(NativeWindow window, bool visible) {
  if (WindowState* state = FindOwn(window)) {
    state->systemCursorVisible = visible;
    ApplyCursor(*state);
  }
}

void SdlBackend::SetSystemCursorShape(NativeWindow window, SystemCursorShape shape) {
  if (WindowState* state = FindOwn(window)) {
    state->systemCursorShape = shape;
    ApplyCursor(*state);
  }
}

// The old image is dropped first in every case, so a null, empty or oversized image leaves the
// window with no colour cursor.
void SdlBackend::SetColorCursor(NativeWindow window, const std::uint32_t* argb, int width,
                                int height, int hotX, int hotY) {
  WindowState* state = FindOwn(window);
  if (state == nullptr) return;
  DropColorCursor(*state);
  if (argb != nullptr && width > 0 && height > 0 && width <= kMaxCursorSide &&
      height <= kMaxCursorSide) {
    // Copied because SDL wants writable pixels. The surface only borrows this memory, so it has to
    // be freed before the vector goes out of scope.
    std::vector<std::uint32_t> pixels(argb, argb + static_cast<std::size_t>(width) * height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
      // The hot spot must lie inside the image: for a width of 32, a hotX of 40 becomes 31. The
      // cursor keeps its own copy of the picture, so the surface can go right after.
      state->colorCursor = SDL_CreateColorCursor(surface, std::clamp(hotX, 0, width - 1),
                                                 std::clamp(hotY, 0, height - 1));
      SDL_FreeSurface(surface);
    }
  }
  ApplyCursor(*state);
}

void SdlBackend::SetColorCursorVisible(NativeWindow window, bool visible) {
  if (WindowState* state = FindOwn(window)) {
    state->colorCursorVisible = visible;
    ApplyCursor(*state);
  }
}

int SdlBackend::ShowMessageBox(const std::string& text, const std::string& caption,
                               std::uint32_t style) {
  // The box gets whichever of SDL's windows has the keyboard focus, which is null when none has
  // it.
  return ShowSdlMessageBox(text, caption, style, SDL_GetKeyboardFocus());
}

// Passes no change rectangle, so the presenter works out for itself what differs. The frame still
// takes a new number, which makes any older number a caller holds stop matching.
void SdlBackend::PresentFrame(NativeWindow window, const void* pixels, std::uint32_t width,
                              std::uint32_t height, std::uint32_t pitch, bool waitForRefresh) {
  if (WindowState* state = Find(window)) {
    const bool shown = state->presenter->Present(pixels, width, height, pitch, waitForRefresh);
    state->shownFrame = shown ? ++lastFrameId_ : 0;
  }
}

// `changed` is only true relative to the frame numbered `since`. If the window shows 7 and `since`
// is 7, the rectangle is used; if another frame was put in between, it is ignored and the whole
// frame is considered. The returned number is what the caller passes as `since` next time, with 0
// meaning nothing was shown.
std::uint64_t SdlBackend::PresentFrameChange(NativeWindow window, const void* pixels,
                                             std::uint32_t width, std::uint32_t height,
                                             std::uint32_t pitch, std::uint64_t since,
                                             const FrameRect& changed, bool waitForRefresh) {
  WindowState* state = Find(window);
  if (state == nullptr) return 0;
  // 0 marks unknown contents, after a failed present or an OpenGL swap, so two zeros must not
  // count as a match.
  const bool holds = since != 0 && since == state->shownFrame;
  const bool shown = state->presenter->Present(pixels, width, height, pitch, waitForRefresh,
                                               holds ? &changed : nullptr);
  // The counter is shared by all windows, so a number from one window never matches a frame on
  // another.
  state->shownFrame = shown ? ++lastFrameId_ : 0;
  return state->shownFrame;
}

}  // namespace vx::backend::sdl
