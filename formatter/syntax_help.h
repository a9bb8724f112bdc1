// The formatter's syntax help texts: the notice line and the two pages around the pause.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace formatter {

/// The first line of the syntax help is the maker's notice: this, the logo text, then
/// HELP_NOTICE_END.
inline constexpr std::string_view HELP_NOTICE_START = "BOXGRID table formatter";
/// The end of the syntax help's first line.
inline constexpr std::string_view HELP_NOTICE_END = "  Command syntax:";

/// The number of lines of the third page.
inline constexpr std::size_t HELP_PAGE_THREE_SIZE = 43;

/// The lines shown before the pause.
extern const std::array<std::string_view, 19> HELP_PAGE_ONE;

/// The lines shown after the pause.
extern const std::array<std::string_view, 22> HELP_PAGE_TWO;

/// The lines shown after the second pause: the newer options and the long forms.
extern const std::array<std::string_view, HELP_PAGE_THREE_SIZE> HELP_PAGE_THREE;

}  // namespace formatter
