// The frame rate in a corner of the picture, as --fps asks: a counter over
// the last second and a small bitmap text drawn into finished frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vexarel {

class FpsCounter {
 public:
  using Clock = std::chrono::steady_clock;
  // Counts one shown frame; the rate is renewed once a second has passed.
  void Frame(Clock::time_point now);
  // "12.3 fps", or "-- fps" before the first second is over.
  std::string Text() const;
  double Rate() const { return rate_; }

 private:
  Clock::time_point start_{};
  int frames_ = 0;
  double rate_ = -1.0;
};

// Draws `text` (digits, '.', '-', ' ', 'f', 'p', 's') in white on a black
// box at the bottom-left corner of X8R8G8B8 pixels, rows top-down; whatever
// does not fit is left out.
void DrawFpsText(std::uint32_t* pixels, int width, int height, const std::string& text);
// The pixels DrawFpsText draws on: columns [0, right) and rows [top, height)
// of the frame (its box, cut to the frame).
void FpsTextBox(int width, int height, const std::string& text, int& right, int& top);

}  // namespace vexarel
