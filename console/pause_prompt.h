// The pause between help pages and the console's current colours.
#pragma once

#include <string_view>

#include "common/console.h"
#include "common/keyboard.h"

namespace console {

/// Shows `prompt` and " -- press any key, Esc to abort" in bright white, waits for a key,
/// erases the prompt and clears the screen when `clear`; Escape prints "Escape pressed.
/// Aborting..." and ends the run with status 0.  Without a keyboard, or with standard
/// output redirected, it only discards typed-ahead keys.
void PausePrompt(common::Console& console, common::Keyboard& keyboard, std::string_view prompt,
                 bool clear);

/// The colours the console prints in: light grey (7) on black (0), since a terminal's
/// colours cannot be read back.
void GETCOLOR(int& foreground, int& background);

}  // namespace console
