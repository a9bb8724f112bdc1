// The code table help: every character with its decimal and hexadecimal escape code.
#pragma once

#include "common/console.h"
#include "common/keyboard.h"

namespace console {

/// Shows the introduction, the three pages of codes and the note, then ends the run with
/// status 255.
[[noreturn]] void ShowCodeTable(common::Console& console, common::Keyboard& keyboard);

}  // namespace console
