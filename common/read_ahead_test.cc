#include "common/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/test_dir.h"

namespace common {
namespace {

// The blocks come back in order, each after its front room, whatever the file's size
// against the block size; the end is 0 at every call after it.
TEST(ReadAheadTest, BlocksComeBackInOrder) {
  TestDir dir;
  for (const size_t size : {size_t{0}, size_t{1}, size_t{99}, size_t{100}, size_t{1001}}) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 23);
    const ReadFd file(dir.WriteFile("in.txt", text));
    for (const size_t blocks : {size_t{1}, size_t{3}}) {
      ASSERT_EQ(::lseek(file.fd, 0, SEEK_SET), 0);
      ReadAhead ahead(file.fd, 100, 7, blocks);
      std::string got;
      std::string buffer;
      int error = -1;
      for (size_t n; (n = ahead.Take(buffer, error)) > 0;) {
        EXPECT_EQ(error, 0);
        ASSERT_GE(buffer.size(), 7 + n);
        got.append(buffer, 7, n);
      }
      EXPECT_EQ(error, 0);
      EXPECT_EQ(got, text) << size << " " << blocks;
      EXPECT_EQ(ahead.Take(buffer, error), 0u);
    }
  }
}

// A read failure comes back, and again at every call after it.
TEST(ReadAheadTest, FailureIsKept) {
  TestDir dir;
  const ReadFd folder(dir.Path());
  ReadAhead ahead(folder.fd, 100, 0);
  std::string buffer;
  int error = 0;
  EXPECT_EQ(ahead.Take(buffer, error), 0u);
  EXPECT_EQ(error, EISDIR);
  error = 0;
  EXPECT_EQ(ahead.Take(buffer, error), 0u);
  EXPECT_EQ(error, EISDIR);
}

// Left before the end, with every block read and waiting, it stops and joins.
TEST(ReadAheadTest, StopsWhileBlocksWait) {
  TestDir dir;
  const ReadFd file(dir.WriteFile("in.txt", std::string(10000, 'x')));
  ReadAhead ahead(file.fd, 100, 0, 2);
  std::string buffer;
  int error = 0;
  EXPECT_EQ(ahead.Take(buffer, error), 100u);
}

}  // namespace
}  // namespace common
