// The formatter's long options and the "/" forms they are read as.
#pragma once

#include <array>

#include "common/long_options.h"

namespace formatter {

/// Every long form boxgrid reads, with its "/" form.
extern const std::array<common::LongOption, 31> LONG_OPTIONS;

}  // namespace formatter
