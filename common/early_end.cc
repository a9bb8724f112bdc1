/*
 * Ends a run by throwing RunEnd, with a ready-made message line when an I/O operation failed.
 */
#include "common/early_end.h"

#include <cstring>

namespace common {

void EndRun(int status) {
  throw RunEnd{status, {}, false};
}

void FailIo(std::string_view op, std::string_view name, int err) {
  // Copies the text, as unwinding may destroy what the views refer to.
  std::string line = "Cannot ";
  line += op;
  line += ' ';
  line += name;
  line += ": ";
  line += std::strerror(err);
  throw RunEnd{EXIT_IO_FAILURE, std::move(line), false};
}

}  // namespace common
