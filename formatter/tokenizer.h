// The option tokenizer: cuts a line of option text into arguments at a separator, keeping
// quoted arguments whole and splitting off a leading "(" and trailing ")"s.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace formatter {

/// The last position of the formatter's argument list (positions 0 to 20).
inline constexpr std::size_t LAST_ARGUMENT = 20;

/// Fills `list` (resized to last + 1 texts) from `text`: positions 1 to `last` receive the
/// arguments in order, empty when there are fewer; position 0 the unsplit remainder.
void SplitArguments(std::string_view text, std::string_view separator,
                    std::vector<std::string>& list, std::size_t last = LAST_ARGUMENT);

/// Every argument of `text`, in order, without a limit on their number.
std::vector<std::string> SplitAllArguments(std::string_view text, std::string_view separator);

}  // namespace formatter
