// Long options ("--name[=value]") read as the "/" options they stand for, so that both
// programs handle them through the code that handles the "/" forms.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace common {

/// One long form and the "/" form it is read as.  A name ending in "=" takes a value,
/// which is appended to `slashForm` as typed; any other name stands alone.
struct LongOption {
  std::string_view name;       ///< e.g. "--width=" or "--no-eject"
  std::string_view slashForm;  ///< e.g. "/WIDTH=" or "/-EJECT"
};

/// True when an argument before the first "--" is "--version".
bool AsksForVersion(std::span<const std::string> args);

/// The "/" form of `word` when it is one of `table`'s long forms (names compared in any
/// letter case, the value kept as typed); nullopt for any other word.
std::optional<std::string> TranslateLongOption(std::string_view word,
                                               std::span<const LongOption> table);

/// True for a word that looks like a long option ("--" and at least one more character).
bool LooksLikeLongOption(std::string_view word);

/// `word` translated through `table` when it is a long form, else `word` itself.
std::string SlashForm(std::string_view word, std::span<const LongOption> table);

}  // namespace common
