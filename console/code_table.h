// The code table help: every character with its decimal and hexadecimal escape code.
#pragma once

#include <string>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/keyboard.h"

namespace console {

/// Shows the introduction, the three pages of codes and the note, then ends the run with
/// status 255.
[[noreturn]] void ShowCodeTable(common::Console& console, common::Keyboard& keyboard);

/// ShowCodeTable with the table rows written to `screen` (nowhere when null) as a terminal
/// in `screenMode` shows them; everything else goes through `console`.
[[noreturn]] void ShowCodeTableOn(common::Console& console, common::Keyboard& keyboard,
                                  common::ByteSink* screen, common::ConsoleMode screenMode);

/// The 71 bytes of row `row` (0-19) of page `page` (0-2): five cells, each 179 and 13
/// bytes (' \061 &H3D = ' for code 61, blanks past 255), then a closing 179.
std::string CodeTableRow(int page, int row);

}  // namespace console
