#include "formatter/tokenizer.h"

#include <algorithm>
#include <limits>

#include "common/strings.h"

namespace formatter {
namespace {

// Cuts arguments off the front of `text` until `limit` are stored or nothing is left;
// returns what was left unsplit.  Works on views of `text`, so the cost is linear.
std::string_view Split(std::string_view text, std::string_view separator, std::size_t limit,
                       std::vector<std::string>& args) {
  std::string_view rest = common::TrimBlanks(text);
  while (args.size() < limit && !rest.empty()) {
    if (rest.front() == '(') {
      args.emplace_back("(");
      rest = common::TrimLeading(rest.substr(1));
      continue;
    }
    if (rest.front() == '"' || rest.front() == '\'') {
      std::size_t close = rest.find(rest.front(), 1);
      if (close != std::string_view::npos) {
        args.emplace_back(rest.substr(1, close - 1));
        // The closing quote is taken to be followed by the separator, whatever stands there.
        rest = rest.substr(close + 1);
        rest.remove_prefix(std::min(separator.size(), rest.size()));
        rest = common::TrimLeading(rest);
        continue;
      }
    }
    // An empty separator never matches: the rest is one argument.
    std::size_t at = separator.empty() ? std::string_view::npos : rest.find(separator);
    std::string_view arg = rest;
    if (at == std::string_view::npos) {
      rest = {};
    } else {
      arg = rest.substr(0, at);
      rest = common::TrimLeading(rest.substr(at + separator.size()));
    }
    // Trailing ")"s become arguments of their own; a lone ")" stays as it is.
    std::size_t closing = 0;
    while (closing < arg.size() && arg[arg.size() - 1 - closing] == ')') ++closing;
    if (closing == arg.size() && closing > 0) --closing;
    args.emplace_back(arg.substr(0, arg.size() - closing));
    for (std::size_t k = 0; k < closing && args.size() < limit; ++k) args.emplace_back(")");
  }
  return rest;
}

}  // namespace

void SplitArguments(std::string_view text, std::string_view separator,
                    std::vector<std::string>& list, std::size_t last) {
  std::vector<std::string> args;
  args.reserve(last);
  std::string_view rest = Split(text, separator, last, args);
  list.assign(last + 1, std::string());
  list[0] = std::string(rest);
  for (std::size_t i = 0; i < args.size(); ++i) list[i + 1] = std::move(args[i]);
}

std::vector<std::string> SplitAllArguments(std::string_view text, std::string_view separator) {
  std::vector<std::string> args;
  Split(text, separator, std::numeric_limits<std::size_t>::max(), args);
  return args;
}

}  // namespace formatter
