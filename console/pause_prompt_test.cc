/*
 * Runs PausePrompt with a scripted keyboard and a console that writes into a string, then compares
 * the exact bytes, the number of waits and the keys left over. The keyboard keeps typed-ahead keys
 * apart from the answering key, so a test can tell whether old input was thrown away or taken as
 * the answer. Escape ends the run by an exception, which the terminal test catches to read the
 * status.
 */
#include "console/pause_prompt.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "common/byte_sink.h"
#include "common/early_end.h"
#include "common/keyboard.h"

namespace console {
namespace {

// Keys typed before the prompt (seen by Poll) apart from the key that answers it (Wait).
class PromptKeyboard : public common::Keyboard {
 public:
  // Inside the parentheses `typedAhead` is the parameter, which hides the member of the same name.
  PromptKeyboard(bool present, std::deque<int> typedAhead, int answer)
      : present_(present), typedAhead(std::move(typedAhead)), answer_(answer) {}
  bool Present() const override { return present_; }
  // Hands out the queued keys in order, then KEY_NONE. Nothing else removes keys, so an empty
  // queue proves that they were polled.
  int Poll() override {
    if (typedAhead.empty()) return common::KEY_NONE;
    int key = typedAhead.front();
    typedAhead.pop_front();
    return key;
  }
  // Returns at once and ignores the queue; the count shows whether the prompt asked for a key at
  // all.
  int Wait() override {
    ++waits;
    return answer_;
  }

  bool present_;
  std::deque<int> typedAhead;
  int answer_;
  int waits = 0;
};

// Bright white on black (97;40), the prompt, the colour reset, then back to the line start and
// erase to its end. The two blanks after "--more--" are the prompt's own and the one that opens
// the added text.
constexpr char kShown[] = "\x1b[0;97;40m--more--  -- press any key, Esc to abort\x1b[0m\r\x1b[K";
// Erasing the screen does not move the cursor, so a move to the top left follows.
constexpr char kClear[] = "\x1b[2J\x1b[H";

struct PauseCase {
  const char* name;
  std::deque<int> typedAhead;
  int answer;
  bool clear;
  std::string expected;
  int endStatus;  // -1: returns
};

TEST(PausePromptTest, ShowsWaitsErasesAndClearsOnATerminal) {
  // Escape with `clear` set expects no clearing sequence, since the run ends before that step.
  const PauseCase cases[] = {
      {"any key, clear", {}, 'x', true, std::string(kShown) + kClear, -1},
      {"any key, no clear", {}, 'x', false, kShown, -1},
      {"cursor key", {}, common::KEY_OTHER, true, std::string(kShown) + kClear, -1},
      {"escape",
       {},
       common::KEY_ESCAPE,
       true,
       std::string(kShown) + "Escape pressed.  Aborting...\n",
       0},
      {"typed-ahead escape does not answer",
       {common::KEY_ESCAPE, 'a'},
       ' ',
       true,
       std::string(kShown) + kClear,
       -1},
      {"typed-ahead key, then escape",
       {'a'},
       common::KEY_ESCAPE,
       false,
       std::string(kShown) + "Escape pressed.  Aborting...\n",
       0},
  };
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    common::StringSink out;
    common::Console console(out, {true, true});
    PromptKeyboard keyboard(true, c.typedAhead, c.answer);
    // Stays -1 when PausePrompt returns normally, which tells that apart from an end with status
    // 0.
    int status = -1;
    try {
      PausePrompt(console, keyboard, "--more-- ", c.clear);
    } catch (const common::RunEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, c.endStatus);
    EXPECT_EQ(out.text, c.expected);
    EXPECT_EQ(keyboard.waits, 1);
    EXPECT_TRUE(keyboard.typedAhead.empty());
  }
}

TEST(PausePromptTest, WithoutTerminalOrKeyboardOnlyDiscardsTypedAheadKeys) {
  struct Case {
    const char* name;
    bool terminal;
    bool keyboard;
  };
  const Case cases[] = {
      {"standard output redirected", false, true},
      {"no keyboard", true, false},
      {"neither", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    common::StringSink out;
    common::Console console(out, {c.terminal, false});
    // Escape as the answer and `clear` set make a mistake visible: a wait would end the run, and a
    // clear would leave bytes in the output.
    PromptKeyboard keyboard(c.keyboard, {'a', common::KEY_ESCAPE}, common::KEY_ESCAPE);
    PausePrompt(console, keyboard, "-- more --", true);
    EXPECT_EQ(out.text, "");
    EXPECT_EQ(keyboard.waits, 0);
    EXPECT_TRUE(keyboard.typedAhead.empty());
  }
}

TEST(PausePromptTest, PromptBytesShowAsGlyphsOnATerminal) {
  common::StringSink out;
  common::Console console(out, {true, true});
  PromptKeyboard keyboard(true, {}, 'x');
  PausePrompt(console, keyboard, std::string("\x10 next", 6), false);
  // Sent raw, 0x10 would be a control character; the terminal gets U+25BA in UTF-8 instead.
  EXPECT_EQ(out.text.find('\x10'), std::string::npos);
  EXPECT_NE(out.text.find("\xe2\x96\xba next -- press any key"), std::string::npos);
}

TEST(GetColorTest, ReportsLightGreyOnBlack) {
  // Starting from -1, a value that is not written cannot pass as black.
  int foreground = -1;
  int background = -1;
  GETCOLOR(foreground, background);
  EXPECT_EQ(foreground, 7);
  EXPECT_EQ(background, 0);
}

}  // namespace
}  // namespace console
