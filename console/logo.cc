// Placeholder until the console helper's implementation lands.
#include "console/logo.h"

namespace console {

std::string LoadLogo(std::string_view, int, const std::string&) { return {}; }

}  // namespace console
