#include "common/keyboard.h"

namespace common {

bool EscapePoller::EscapePressed() {
  if (!keyboard_.Present()) return false;
  // Reading the clock on every call would cost more than the work between calls.
  if ((++counter_ & 15) != 1) return false;
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(5)) return false;
  last_ = now;
  for (;;) {
    int key = keyboard_.Poll();
    if (key == KEY_NONE) return false;
    if (key == KEY_ESCAPE) return true;
  }
}

}  // namespace common
