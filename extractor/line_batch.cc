#include "extractor/line_batch.h"

#include <algorithm>
#include <cstring>

namespace extractor {

LineBatch::LineBatch(common::ByteSink& out)
    : out_(out), block_(LINE_BATCH_BYTES + LINE_BATCH_BYTES / 4, '\0') {}

LineBatch::~LineBatch() {
  try {
    Finish();
  } catch (...) {
    // An early end is already on its way.
  }
}

void LineBatch::Finish() {
  if (used_ == 0) return;
  const std::size_t size = used_;
  used_ = 0;
  out_.Write(std::string_view(block_.data(), size));
}

void LineBatch::HandOverWhole() {
  const std::size_t all = used_;
  const std::size_t size = all - all % LINE_BATCH_BYTES;
  used_ = 0;  // as in Finish: dropped if the write fails, never written twice
  out_.Write(std::string_view(block_.data(), size));
  std::memmove(block_.data(), block_.data() + size, all - size);
  used_ = all - size;
}

void LineBatch::Grow(std::size_t size) {
  block_.resize(std::max(2 * block_.size(), used_ + size + LINE_COPY_BYTES));
}

}  // namespace extractor
