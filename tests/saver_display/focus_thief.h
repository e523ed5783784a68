// Another window of another program that takes the keyboard focus.
#pragma once

namespace vx::test {

class FocusThief {
 public:
  FocusThief();  // maps a window and gives it the focus
  ~FocusThief();
  FocusThief(const FocusThief&) = delete;
  FocusThief& operator=(const FocusThief&) = delete;
  bool Ok() const { return display_ != nullptr; }

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace vx::test
