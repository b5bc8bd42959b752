#pragma once

namespace morvane {

// The fade-in of a window being shown: its opacity rises from 0 to 255 in
// steps of 10, one step each time more than 5 milliseconds have passed.
class FadeIn {
 public:
  static constexpr int kStep = 10;
  static constexpr int kFull = 255;
  static constexpr int kIntervalMs = 5;

  void Start() { opacity_ = 0, since_step_ms_ = 0; }

  // Advances by `elapsed_ms`; returns true when the opacity changed.
  bool Advance(int elapsed_ms) {
    if (done()) return false;
    since_step_ms_ += elapsed_ms;
    if (since_step_ms_ <= kIntervalMs) return false;
    since_step_ms_ = 0;
    opacity_ = opacity_ + kStep > kFull ? kFull : opacity_ + kStep;
    return true;
  }

  int opacity() const { return opacity_; }
  bool done() const { return opacity_ >= kFull; }

 private:
  int opacity_ = kFull;
  int since_step_ms_ = 0;
};

}  // namespace morvane
