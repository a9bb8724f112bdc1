// Prints a program's long-option table, one "LONG<TAB>/FORM" line per entry, for the
// check that every option the program accepts is in its manual page.
#include <iostream>
#include <span>
#include <string_view>

#include "extractor/long_options.h"
#include "formatter/long_options.h"

namespace {

/// Writes every entry of `table` as one line.
void Print(std::span<const common::LongOption> table) {
  for (const common::LongOption& option : table) {
    std::cout << option.name << '\t' << option.slashForm << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view program = argc == 2 ? argv[1] : "";
  if (program == "boxgrid") {
    Print(formatter::LONG_OPTIONS);
  } else if (program == "cellpull") {
    Print(extractor::LONG_OPTIONS);
  } else {
    std::cerr << "usage: long_options_dump boxgrid|cellpull\n";
    return 2;
  }
  return std::cout.flush() ? 0 : 1;
}
