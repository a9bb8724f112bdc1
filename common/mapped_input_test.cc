#include "common/mapped_input.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/test_dir.h"

namespace common {
namespace {

// Every byte of `bytes`, read one by one (as a scan reads them).
std::string ReadEach(std::string_view bytes) {
  std::string copy(bytes.size(), '?');
  const volatile char* data = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) copy[i] = data[i];
  return copy;
}

TEST(MappedInputTest, MapsTheFileAndLosesNothing) {
  TestDir dir;
  std::string content;
  for (int i = 0; i < 30000; ++i) content += static_cast<char>('a' + i % 26);
  const ReadFd file(dir.WriteFile("doc", content));
  const MappedInput mapped(file.fd, content.size());
  ASSERT_EQ(mapped.Bytes().size(), content.size());
  EXPECT_EQ(ReadEach(mapped.Bytes()), content);
  EXPECT_EQ(mapped.FirstLostOffset(), content.size());
  EXPECT_FALSE(mapped.Truncated());
}

// Pages let go are read again from the file, unchanged.
TEST(MappedInputTest, PagesLetGoReadTheSame) {
  TestDir dir;
  std::string content(MappedInput::RELEASE_BYTES + 3 * 4096 + 7, 'r');
  for (std::size_t i = 0; i < content.size(); i += 997) content[i] = static_cast<char>(i % 251);
  const ReadFd file(dir.WriteFile("doc", content));
  MappedInput mapped(file.fd, content.size());
  ASSERT_EQ(ReadEach(mapped.Bytes()), content);
  mapped.Release(100);  // too few bytes to let go yet
  mapped.Release(content.size());
  EXPECT_EQ(ReadEach(mapped.Bytes()), content);
  EXPECT_EQ(mapped.FirstLostOffset(), content.size());
}

// A file cut short while mapped: its lost pages read as zeros, the first of them is kept,
// and the process goes on; the SIGBUS action is put back afterwards.
TEST(MappedInputTest, PagesCutOffReadAsZeros) {
  TestDir dir;
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t size = 5 * static_cast<std::size_t>(page) + 100;
  const std::string content(size, 'x');
  const std::string path = dir.WriteFile("doc", content);
  const ReadFd file(path);
  struct sigaction before {};
  ::sigaction(SIGBUS, nullptr, &before);
  {
    const MappedInput mapped(file.fd, size);
    ASSERT_EQ(mapped.Bytes().size(), size);
    const std::size_t kept = 2 * static_cast<std::size_t>(page) + 10;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kept)), 0);
    const std::string seen = ReadEach(mapped.Bytes());
    EXPECT_EQ(seen, content.substr(0, kept) + std::string(size - kept, '\0'));
    EXPECT_EQ(mapped.FirstLostOffset(), 3 * static_cast<std::uint64_t>(page));
    EXPECT_TRUE(mapped.Truncated());
  }
  struct sigaction after {};
  ::sigaction(SIGBUS, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// One mapping at a time; an empty file maps nothing; a second mapping after the first goes.
TEST(MappedInputTest, OneMappingAtATime) {
  TestDir dir;
  const ReadFd file(dir.WriteFile("doc", "some bytes"));
  const ReadFd empty(dir.WriteFile("empty", ""));
  {
    const MappedInput first(file.fd, 10);
    const MappedInput second(file.fd, 10);
    EXPECT_EQ(first.Bytes(), "some bytes");
    EXPECT_TRUE(second.Bytes().empty());
    const MappedInput none(empty.fd, 0);
    EXPECT_TRUE(none.Bytes().empty());
  }
  const MappedInput again(file.fd, 10);
  EXPECT_EQ(again.Bytes(), "some bytes");
}

}  // namespace
}  // namespace common
