/*
 * Sends the text and its CR LF as two writes.
 */
#include "common/byte_sink.h"

namespace common {

void WriteCrLfLine(ByteSink& sink, std::string_view line) {
  sink.Write(line);
  sink.Write("\r\n");
}

}  // namespace common
