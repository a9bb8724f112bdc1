// The extractor's long options and the "/" forms they are read as.
#pragma once

#include <array>

#include "common/long_options.h"

namespace extractor {

/// Every long form cellpull reads, with its "/" form.
extern const std::array<common::LongOption, 10> LONG_OPTIONS;

}  // namespace extractor
