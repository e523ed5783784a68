// The message box through SDL_ShowMessageBox: the style's buttons in order,
// Enter on the default (first) button, Escape on the escape answer.
#include "sdl_message_box.h"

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
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    return ShowTerminalMessageBox(text, caption, style);
  }
  for (const MessageBoxButton& button : layout.buttons) {
    if (button.answer == pressed) return pressed;
  }
  return layout.escapeAnswer;  // closed without a button
}

}  // namespace vx::backend::sdl
