// Fuzz target for the option tokenizer: SplitArguments and SplitAllArguments on any text
// and separator, compared with a direct step-by-step model of the splitting rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/tokenizer.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string_view TrimLeadingBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

std::string_view TrimBlanks(std::string_view s) {
  s = TrimLeadingBlanks(s);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The arguments of `text`: positions 1..last, position 0 the unsplit rest.  With `last`
// unbounded the split stops when nothing is left, and position 0 stays empty.
std::vector<std::string> ModelSplit(std::string_view text, std::string_view separator,
                                    std::size_t last) {
  // The largest size_t stands for "unbounded"; any other value makes the model fill every position
  // up to `last`.
  const bool bounded = last != std::numeric_limits<std::size_t>::max();
  std::vector<std::string> list(1);
  auto store = [&](std::size_t i, std::string_view arg) {
    if (list.size() <= i) list.resize(i + 1);
    list[i] = std::string(arg);
  };
  std::string_view rest = TrimBlanks(text);
  std::size_t i = 1;
  // A bounded split goes on after the text has run out, storing empty arguments up to `last`.
  while (i <= last && (bounded || !rest.empty())) {
    // An opening parenthesis is an argument of its own even with no separator behind it: "(a b"
    // gives "(", "a", "b".
    if (!rest.empty() && rest.front() == '(') {
      store(i, "(");
      rest = TrimLeadingBlanks(rest.substr(1));
      ++i;
      continue;
    }
    // Quoted text is taken as it stands, separators and parentheses included. A quote that is
    // never closed falls through to the ordinary rule below and stays part of the argument.
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '\'')) {
      std::size_t close = rest.find(rest.front(), 1);
      if (close != std::string_view::npos) {
        store(i, rest.substr(1, close - 1));
        rest = rest.substr(close + 1);
        // As many bytes as the separator has are dropped without comparing them: "a b"xc split at
        // a blank gives a b and then c.
        rest = rest.substr(std::min(separator.size(), rest.size()));
        rest = TrimLeadingBlanks(rest);
        ++i;
        continue;
      }
    }
    std::string arg;
    std::size_t at = rest.find(separator);
    if (at != std::string_view::npos) {
      arg = rest.substr(0, at);
      rest = TrimLeadingBlanks(rest.substr(at + separator.size()));
    } else {
      arg = rest;
      rest = {};
    }
    // Closing parentheses at the end become arguments after the word: "a))" at position 1 gives
    // "a", ")", ")" and goes on at 4. An argument of only parentheses keeps one as its own text.
    // Those beyond `last` are dropped.
    std::size_t used = i;
    while (!arg.empty() && arg.back() == ')' && arg != ")") {
      arg.pop_back();
      ++used;
      if (used <= last) store(used, ")");
    }
    store(i, arg);
    i = used + 1;
  }
  // What follows argument `last` stays unsplit: "a b c" with `last` 2 leaves "c" in position 0.
  if (bounded) {
    list.resize(last + 1);
    list[0] = std::string(rest);
  }
  return list;
}

std::string Show(const std::vector<std::string>& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    out += "  [" + std::to_string(i) + "] " + fuzz::Escaped(list[i], 80) + "\n";
  }
  return out;
}

}  // namespace

// Separator, bound and text are drawn in this order; changing it gives saved inputs another
// meaning.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // The formatter always splits at a blank; other separators exercise the general rule.
  std::string separator = " ";
  // Values 0 to 5 keep the blank, so it is the most frequent separator.
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 6:
      separator = in.ConsumeBytesAsString(1);
      break;
    case 7:
      separator = in.ConsumeBytesAsString(2);
      break;
    default:
      break;
  }
  // The draw is empty when the data has run out. An empty separator would match at position 0
  // without using up text, and the unbounded model would never end.
  if (separator.empty()) separator = " ";
  const std::size_t last =
      in.ConsumeBool() ? formatter::LAST_ARGUMENT : in.ConsumeIntegralInRange<std::size_t>(1, 24);
  const std::string text = in.ConsumeRemainingBytesAsString();

  std::vector<std::string> list;
  formatter::SplitArguments(text, separator, list, last);
  const std::vector<std::string> expected = ModelSplit(text, separator, last);
  FUZZ_CHECK(list == expected, "text " + fuzz::Escaped(text) + " separator " +
                                   fuzz::Escaped(separator) + " last " + std::to_string(last) +
                                   "\ngot:\n" + Show(list) + "expected:\n" + Show(expected));

  std::vector<std::string> all = formatter::SplitAllArguments(text, separator);
  std::vector<std::string> allExpected =
      ModelSplit(text, separator, std::numeric_limits<std::size_t>::max());
  // SplitAllArguments has no position for an unsplit rest, so the model's position 0 goes before
  // the comparison.
  allExpected.erase(allExpected.begin());
  FUZZ_CHECK(all == allExpected, "text " + fuzz::Escaped(text) + " separator " +
                                     fuzz::Escaped(separator) + "\ngot:\n" + Show(all) +
                                     "expected:\n" + Show(allExpected));
  return 0;
}
