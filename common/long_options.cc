/*
 * Turns long options into their "/" forms by looking them up in a table the caller passes, and
 * finds "--version" among the arguments. SlashForm rests on TranslateLongOption, which compares
 * names through SameLetters; no state is kept between calls.
 */
#include "common/long_options.h"

namespace common {
namespace {

// Folds only A to Z, so the result does not depend on the locale.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool AsksForVersion(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--version") return true;
  }
  return false;
}

bool LooksLikeLongOption(std::string_view word) {
  return word.size() > 2 && word[0] == '-' && word[1] == '-';
}

std::optional<std::string> TranslateLongOption(std::string_view word,
                                               std::span<const LongOption> table) {
  if (!LooksLikeLongOption(word)) return std::nullopt;
  // Exact names first, so that "--help=codes" is not read as "--help" with a value.
  for (const LongOption& option : table) {
    // back() needs a non-empty string, so a table must hold no empty name.
    if (option.name.back() != '=' && SameLetters(word, option.name))
      return std::string(option.slashForm);
  }
  for (const LongOption& option : table) {
    if (option.name.back() != '=' || word.size() < option.name.size()) continue;
    if (!SameLetters(word.substr(0, option.name.size()), option.name)) continue;
    // For "--init=My.Ini" and the entry "--init=" to "/I", the seven characters of the name are
    // cut off and "My.Ini" is appended, giving "/IMy.Ini". An empty value leaves the slash form
    // alone.
    std::string slash(option.slashForm);
    slash.append(word.substr(option.name.size()));
    return slash;
  }
  return std::nullopt;
}

std::string SlashForm(std::string_view word, std::span<const LongOption> table) {
  std::optional<std::string> slash = TranslateLongOption(word, table);
  return slash ? *slash : std::string(word);
}

}  // namespace common
