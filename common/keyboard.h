// The keyboard a run polls without waiting: Escape checks and the pause prompt.
#pragma once

#include <chrono>
#include <deque>

namespace common {

/// No key is waiting.
inline constexpr int KEY_NONE = -1;
/// The Escape key.
inline constexpr int KEY_ESCAPE = 27;
/// Any other key, including an escape sequence of a cursor or function key.
inline constexpr int KEY_OTHER = 256;

/// A keyboard that can be polled.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// True when the run has a keyboard at all.
  virtual bool Present() const = 0;
  /// The next waiting key (a byte, KEY_ESCAPE or KEY_OTHER), or KEY_NONE.
  virtual int Poll() = 0;
  /// Waits for a key and returns it; KEY_NONE when there is no keyboard.
  virtual int Wait() = 0;
  /// Gives standard input up (it is read as data): no keyboard from now on.
  virtual void Release() {}
  /// Drops every key typed ahead.
  void DiscardPending() {
    while (Poll() != KEY_NONE) {
    }
  }
};

/// A run without a keyboard: nothing is ever pressed.
class NoKeyboard : public Keyboard {
 public:
  bool Present() const override { return false; }
  int Poll() override { return KEY_NONE; }
  int Wait() override { return KEY_NONE; }
};

/// Keys given in advance, for tests.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::deque<int> keys = {}) : keys(std::move(keys)) {}
  bool Present() const override { return true; }
  int Poll() override {
    if (keys.empty()) return KEY_NONE;
    int k = keys.front();
    keys.pop_front();
    return k;
  }
  int Wait() override { return keys.empty() ? KEY_NONE : Poll(); }
  std::deque<int> keys;  ///< keys still to come
};

/// Spaces out Escape checks: polls the keyboard at most every few milliseconds of work.
class EscapePoller {
 public:
  explicit EscapePoller(Keyboard& keyboard) : keyboard_(keyboard) {}
  /// True when Escape was pressed since the last poll; other keys are read and ignored.
  /// Inline: it runs once per cell and record, and almost always returns at its first test.
  bool EscapePressed() {
    // Reading the clock on every call would cost more than the work between calls.
    if ((++counter_ & 15) != 1) return false;
    return PollNow();
  }

 private:
  bool PollNow();
  Keyboard& keyboard_;
  unsigned counter_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace common
