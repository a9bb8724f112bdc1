// The project's version, set once in the build.
#pragma once

#include <string_view>

namespace common {

/// The version both programs print for "--version".
inline constexpr std::string_view VERSION = BOXGRID_VERSION;

}  // namespace common
