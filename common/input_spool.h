// The private copy of an input that can be read only once (a pipe, a FIFO, a device), for
// a program that reads its input twice: a temporary file made with mkstemp, mode 0600,
// "boxgrid-" in $TMPDIR or /tmp, beside the cell store, that never outlives the run.
#pragma once

#include <string>

#include "common/files.h"

namespace common {

/// The spool file of one run.
class InputSpool {
 public:
  InputSpool() = default;
  InputSpool(const InputSpool&) = delete;
  InputSpool& operator=(const InputSpool&) = delete;
  /// Closes and removes the file.
  ~InputSpool();

  /// Copies the rest of `input` into a new file in `directory` (ScratchDirectory() when
  /// empty).  Failing to create it is "Cannot create DIRECTORY: REASON", failing to write
  /// it "Cannot write PATH: REASON"; the file is removed then.
  void Fill(InputFile& input, std::string directory = {});
  /// True while a copy is held.
  bool Holds() const { return !path_.empty(); }
  /// The copy's path (empty when none is held).
  const std::string& Path() const { return path_; }
  /// Removes the file now (idempotent).
  void Remove();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace common
