// Keys, buttons, motion, text and window changes as backend Events.
#include "event_translation.h"

#include <cstdint>

#include "key_map.h"

namespace vx::backend::sdl {
namespace {

// Turns each SDL event into zero or more backend Events appended to a queue the caller owns.
// TranslateEvent picks the route by event type: the key and button helpers fill one Event, while
// the text and window helpers append to the queue themselves, because they may yield several or
// none. Nothing is kept between calls, so Events come out in the order the SDL events went in. A
// key press and the text it produces reach this code as separate SDL events, giving a KeyDown and
// a Char independently.
Event KeyEvent(const SDL_KeyboardEvent& key) {
  Event event;
  event.type = key.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
  event.window = key.windowID;
  event.virtualKey = VirtualKeyFor(key.keysym.sym, key.keysym.scancode);
  event.repeat = key.repeat != 0;
  // The Alt key itself is a system key too, whatever the modifier state says.
  const bool altKey = key.keysym.sym == SDLK_LALT || key.keysym.sym == SDLK_RALT;
  event.altDown = altKey || (key.keysym.mod & KMOD_ALT) != 0;
  return event;
}

// Returns false for buttons other than these three, before type, window and position are filled
// in, so the caller must discard the Event then.
bool ButtonEvent(const SDL_MouseButtonEvent& button, Event& event) {
  switch (button.button) {
    case SDL_BUTTON_LEFT:
      event.button = MouseButton::Left;
      break;
    case SDL_BUTTON_RIGHT:
      event.button = MouseButton::Right;
      break;
    case SDL_BUTTON_MIDDLE:
      event.button = MouseButton::Middle;
      break;
    default:
      return false;
  }
  event.type = button.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
  event.window = button.windowID;
  event.x = button.x;
  event.y = button.y;
  return true;
}

// One Char event per code point of well-formed UTF-8; malformed bytes are dropped.
void TextEvents(const SDL_TextInputEvent& text, std::deque<Event>& out) {
  // Bytes are read as unsigned because a plain char may be negative from 0x80 up, which would
  // upset the lead-byte tests below.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.text);
  std::size_t length = 0;
  while (length < sizeof(text.text) && bytes[length] != 0) ++length;
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = bytes[i];
    // The lead byte tells how many continuation bytes follow and gives the top bits of the code.
    // C3 A9, for example, gives extra 1 and code 3, then (3 << 6) | 0x29 = 0xE9.
    std::size_t extra = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      // A continuation byte without a lead, or a lead of 0xF8 and above, is skipped alone.
      ++i;
      continue;
    }
    // The last byte needed sits at i + extra, so a three-byte lead at 0 in a two-byte text ends
    // the loop before anything past the text is read.
    if (i + extra >= length) break;  // cut short
    bool wellFormed = true;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) {
        wellFormed = false;
        break;
      }
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    if (!wellFormed) {
      // Only the lead is skipped, so the byte that broke the sequence is tried as a lead itself:
      // C3 41 still yields the 0x41.
      ++i;
      continue;
    }
    i += extra + 1;
    Event event;
    event.type = EventType::Char;
    event.window = text.windowID;
    event.character = code;
    out.push_back(event);
  }
}

void WindowEvent(const SDL_WindowEvent& window, std::deque<Event>& out) {
  Event event;
  event.window = window.windowID;
  switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      event.type = EventType::FocusGained;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      event.type = EventType::FocusLost;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      event.type = EventType::Minimized;
      break;
    case SDL_WINDOWEVENT_RESTORED:
      event.type = EventType::Restored;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:  // every change, ours and the desktop's
      event.type = EventType::Resized;
      // A resize carries the new width and height in x and y.
      event.x = window.data1;
      event.y = window.data2;
      break;
    case SDL_WINDOWEVENT_CLOSE:
      event.type = EventType::CloseRequested;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      event.type = EventType::Exposed;
      break;
    default:
      // Leaves without appending; a break here would queue an Event whose type was never set.
      return;
  }
  out.push_back(event);
}

}  // namespace

// Only appends, so Events already waiting in `out` stay ahead of the new ones.
void TranslateEvent(const SDL_Event& sdlEvent, std::deque<Event>& out) {
  switch (sdlEvent.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out.push_back(KeyEvent(sdlEvent.key));
      break;
    case SDL_TEXTINPUT:
      TextEvents(sdlEvent.text, out);
      break;
    case SDL_MOUSEMOTION: {
      Event event;
      event.type = EventType::MouseMove;
      event.window = sdlEvent.motion.windowID;
      event.x = sdlEvent.motion.x;
      event.y = sdlEvent.motion.y;
      out.push_back(event);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      Event event;
      if (ButtonEvent(sdlEvent.button, event)) out.push_back(event);
      break;
    }
    case SDL_WINDOWEVENT:
      WindowEvent(sdlEvent.window, out);
      break;
    default:
      break;
  }
}

}  // namespace vx::backend::sdl
