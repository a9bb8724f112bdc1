/*
 * Pairs each long option with the slash option it stands for, a closing "=" marking those that
 * take a value.
 */
#include "extractor/long_options.h"

namespace extractor {

const std::array<common::LongOption, 10> LONG_OPTIONS = {{
    {"--continuation=", "/CONT="},
    {"--ext=", "/EXT="},
    {"--width=", "/WIDTH="},
    {"--wrap", "/WRAP"},
    {"--no-wrap", "/-WRAP"},
    {"--debug", "/DEBUG"},
    {"--no-debug", "/-DEBUG"},
    {"--all", "/ALL"},
    {"--quiet", "/QUIET"},
    {"--help", "/?"},
}};

}  // namespace extractor
