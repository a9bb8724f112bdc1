#include "extractor/line_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/early_end.h"

namespace extractor {
namespace {

// Records every write; the write numbered `failAt` (from 0) fails, as on a full disk.
class RecordingSink : public common::ByteSink {
 public:
  explicit RecordingSink(std::size_t failAt = SIZE_MAX) : failAt_(failAt) {}
  void Write(std::string_view bytes) override {
    if (calls_++ == failAt_) throw common::RunEnd{common::EXIT_IO_FAILURE, "full", false};
    writes.emplace_back(bytes);
  }
  std::string All() const {
    std::string all;
    for (const std::string& w : writes) all += w;
    return all;
  }
  std::vector<std::string> writes;

 private:
  std::size_t failAt_;
  std::size_t calls_ = 0;
};

// A line followed by the readable padding that AppendPaddedLine needs.
void AppendLine(LineBatch& batch, const std::string& line) {
  const std::string padded = line + std::string(LINE_COPY_BYTES, '#');
  batch.AppendPaddedLine(std::string_view(padded).substr(0, line.size()));
}

// `count` times `line` and CR LF.
std::string RepeatedLine(const std::string& line, std::size_t count) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i) lines += line + "\r\n";
  return lines;
}

TEST(LineBatchTest, LinesOfEveryLength) {
  RecordingSink sink;
  std::string expected;
  {
    LineBatch batch(sink);
    for (std::size_t size = 0; size <= 3 * LINE_COPY_BYTES + 1; ++size) {
      std::string line;
      for (std::size_t i = 0; i < size; ++i) line += static_cast<char>('a' + i % 26);
      AppendLine(batch, line);
      batch.Append("|");
      expected += line + "\r\n|";
    }
    EXPECT_EQ(batch.Pending(), expected);
    batch.Finish();
    EXPECT_EQ(batch.Pending(), "");
  }
  EXPECT_EQ(sink.All(), expected);
}

TEST(LineBatchTest, HandsOverInBlocks) {
  RecordingSink sink;
  LineBatch batch(sink);
  const std::string line(100, 'x');
  std::size_t lines = 0;
  while (sink.writes.empty()) {
    AppendLine(batch, line);
    ++lines;
    batch.HandOverWhenFull();
  }
  // The first hand-over comes with the line that reaches the batch size, and takes the
  // batch size; the bytes past it come with the next.
  EXPECT_EQ(lines, LINE_BATCH_BYTES / 102 + 1);
  EXPECT_EQ(sink.writes[0], RepeatedLine(line, lines).substr(0, LINE_BATCH_BYTES));
  batch.Append("rest");
  batch.Finish();
  batch.Finish();  // nothing left: no empty write
  ASSERT_EQ(sink.writes.size(), 2u);
  EXPECT_EQ(sink.writes[1], RepeatedLine(line, lines).substr(LINE_BATCH_BYTES) + "rest");
}

TEST(LineBatchTest, AGreatLineGrowsTheBatch) {
  RecordingSink sink;
  const std::string line(5 * LINE_BATCH_BYTES, 'g');
  {
    LineBatch batch(sink);
    batch.Append("a\r\n");
    AppendLine(batch, line);
  }
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], "a\r\n" + line + "\r\n");
}

// An early end elsewhere: the destructor hands on what was collected.
TEST(LineBatchTest, TheRestIsHandedOnAtAnEarlyEnd) {
  RecordingSink sink;
  try {
    LineBatch batch(sink);
    batch.Append("first\r\n");
    throw common::RunEnd{common::EXIT_IO_FAILURE, "read failed", false};
  } catch (const common::RunEnd& end) {
    EXPECT_EQ(end.message, "read failed");
  }
  EXPECT_EQ(sink.All(), "first\r\n");
}

// A failed hand-over ends the run; its lines are not offered again by the destructor (a
// second write would succeed here).
TEST(LineBatchTest, AFailedHandOverIsNotRepeated) {
  for (const bool full : {false, true}) {
    RecordingSink sink(0);
    int failures = 0;
    try {
      LineBatch batch(sink);
      batch.Append("lost\r\n");
      if (full) batch.Append(std::string(LINE_BATCH_BYTES, 'f'));
      try {
        if (full) {
          batch.HandOverWhenFull();
        } else {
          batch.Finish();
        }
      } catch (const common::RunEnd&) {
        ++failures;
        throw;
      }
    } catch (const common::RunEnd& end) {
      EXPECT_EQ(end.message, "full");
    }
    EXPECT_EQ(failures, 1) << full;
    EXPECT_TRUE(sink.writes.empty()) << full;
  }
}

}  // namespace
}  // namespace extractor
