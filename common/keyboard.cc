/*
 * Looks for Escape among the waiting keys, at most once in 5 milliseconds, dropping the other keys
 * read before it.
 */
#include "common/keyboard.h"

namespace common {

bool EscapePoller::PollNow() {
  if (!keyboard_.Present()) return false;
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
