// Destinations for bytes: the small interface behind which files, standard output
// and in-memory texts (in tests) are written.
#pragma once

#include <string>
#include <string_view>

namespace common {

/// Something bytes can be written to.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Appends the bytes; a failure ends the run (FailIo).
  virtual void Write(std::string_view bytes) = 0;
  /// Pushes buffered bytes out; a failure ends the run.
  virtual void Flush() {}
};

/// Collects everything written, for tests.
class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;  ///< all bytes written so far
};

/// Writes `line` followed by CR LF, the line end of every output file.
void WriteCrLfLine(ByteSink& sink, std::string_view line);

}  // namespace common
