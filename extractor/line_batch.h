// Output lines collected in blocks of about 512 KB and handed to the output sink a block at
// a time, so that a cell's lines cost no call through the sink and a file few writes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "common/byte_sink.h"

namespace extractor {

/// Size from which a batch is handed over.
inline constexpr std::size_t LINE_BATCH_BYTES = std::size_t{1} << 19;
/// Bytes that AppendPaddedLine copies at least (most lines are shorter), so that the
/// copy has no loop for them.
inline constexpr std::size_t LINE_COPY_BYTES = 64;

/// Lines on their way to a sink.  What is left is handed on by Finish or, when the run ends
/// early, by the destructor (whose failures are ignored: the early end's message stands).
class LineBatch {
 public:
  /// A batch for `out`.
  explicit LineBatch(common::ByteSink& out);
  LineBatch(const LineBatch&) = delete;
  LineBatch& operator=(const LineBatch&) = delete;
  ~LineBatch();

  /// Appends `bytes`.
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  /// Appends `line` and CR LF.  The line is copied in blocks, LINE_COPY_BYTES at least, so
  /// the LINE_COPY_BYTES bytes after it must be readable too.
  void AppendPaddedLine(std::string_view line) {
    constexpr std::size_t kBlock = 16;
    static_assert(LINE_COPY_BYTES % kBlock == 0);
    char* to = Room(line.size() + 2);
    for (std::size_t i = 0; i < LINE_COPY_BYTES; i += kBlock) {
      std::memcpy(to + i, line.data() + i, kBlock);
    }
    for (std::size_t i = LINE_COPY_BYTES; i < line.size(); i += kBlock) {
      std::memcpy(to + i, line.data() + i, kBlock);
    }
    to[line.size()] = '\r';
    to[line.size() + 1] = '\n';
    used_ += line.size() + 2;
  }

  /// Where `size` bytes (and LINE_COPY_BYTES beyond them) may be written; those that
  /// Commit counts become lines.
  char* Reserve(std::size_t size) { return Room(size); }

  /// Counts the first `size` bytes written at Reserve (at most those reserved) as lines.
  void Commit(std::size_t size) { used_ += size; }

  /// Once the lines reach LINE_BATCH_BYTES, hands over their first bytes in a whole number
  /// of LINE_BATCH_BYTES and keeps the rest: a file is then written in blocks at offsets
  /// aligned to that size, which the kernel's page cache takes in larger pieces.
  void HandOverWhenFull() {
    if (used_ >= LINE_BATCH_BYTES) HandOverWhole();
  }

  /// Hands the lines over.  They are dropped if that fails, never written twice.
  void Finish();

  /// The lines not handed over yet.
  std::string_view Pending() const { return std::string_view(block_.data(), used_); }

 private:
  // Where `size` more bytes (and LINE_COPY_BYTES beyond them) can be written.
  char* Room(std::size_t size) {
    if (used_ + size + LINE_COPY_BYTES > block_.size()) Grow(size);
    return block_.data() + used_;
  }

  void Grow(std::size_t size);
  // Hands over the lines' first bytes in a whole number of LINE_BATCH_BYTES.
  void HandOverWhole();

  common::ByteSink& out_;
  std::string block_;  // its size is the room; the first used_ bytes are the lines
  std::size_t used_ = 0;
};

}  // namespace extractor
