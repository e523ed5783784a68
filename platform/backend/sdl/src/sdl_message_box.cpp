// The message box through SDL_ShowMessageBox: the style's buttons in order,
// Enter on the default (first) button, Escape on the escape answer.
#include "sdl_message_box.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "backend/message_box_layout.h"
#include "backend/terminal_message_box.h"

namespace vx::backend::sdl {
namespace {

Uint32 IconFlags(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::Error:
      return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::Warning:
      return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::Information:
    case MessageBoxIcon::None:
      break;
  }
  return SDL_MESSAGEBOX_INFORMATION;
}

// On X11 SDL shows the box from a forked child. Were the program killed while
// the box is up (the desktop ending the screensaver, say), that child would
// keep the box on the screen with nobody to answer to: it is told to end with
// its parent. Only forks made while a box opens are touched.
std::atomic<bool> g_boxOpening{false};
std::atomic<pid_t> g_boxParent{0};

void EndWithParent() {
  if (!g_boxOpening.load(std::memory_order_relaxed)) return;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != g_boxParent.load(std::memory_order_relaxed)) ::_exit(1);  // already gone
}

class BoxOpening {
 public:
  BoxOpening() {
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, EndWithParent); });
    g_boxParent = ::getpid();
    g_boxOpening = true;
  }
  ~BoxOpening() { g_boxOpening = false; }
  BoxOpening(const BoxOpening&) = delete;
  BoxOpening& operator=(const BoxOpening&) = delete;
};

}  // namespace

int ShowSdlMessageBox(const std::string& text, const std::string& caption, std::uint32_t style,
                      SDL_Window* parent) {
  const MessageBoxLayout layout = LayoutForStyle(style);
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
    SDL_MessageBoxButtonData button{};
    button.buttonid = layout.buttons[i].answer;
    button.text = layout.buttons[i].label;
    if (i == 0) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (layout.buttons[i].answer == layout.escapeAnswer) {
      button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    buttons.push_back(button);
  }
  SDL_MessageBoxData data{};
  data.flags = IconFlags(layout.icon) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = parent;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int pressed = -1;
  int shown;
  {
    BoxOpening opening;
    shown = SDL_ShowMessageBox(&data, &pressed);
  }
  if (shown != 0) {
    return ShowTerminalMessageBox(text, caption, style);
  }
  for (const MessageBoxButton& button : layout.buttons) {
    if (button.answer == pressed) return pressed;
  }
  return layout.escapeAnswer;  // closed without a button
}

}  // namespace vx::backend::sdl
