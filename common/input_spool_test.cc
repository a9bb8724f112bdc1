/*
 * Runs InputSpool against real files in a temporary directory. One test feeds it a pipe and checks
 * the copy's folder, name prefix, mode, bytes and removal; the other gives it a folder that does
 * not exist and expects a RunEnd with nothing held. ReadAll reads the copy back through InputFile,
 * the class Fill takes its input from.
 */
#include "common/input_spool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "common/early_end.h"
#include "common/files.h"
#include "common/test_dir.h"

namespace common {
namespace {

std::string ReadAll(const std::string& path) {
  InputFile file;
  file.Open(path, path);
  std::string bytes;
  while (file.Read(bytes, 1 << 16) > 0) {
  }
  return bytes;
}

TEST(InputSpoolTest, CopiesAPipePrivatelyAndRemovesIt) {
  TestDir dir;
  std::string data;
  for (int i = 0; i < 50000; ++i)
    data += "line " + std::to_string(i) + (i % 2 ? std::string("\r\n") : std::string(1, '\0'));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The data, over 500,000 bytes, is more than a pipe holds by default on Linux, so the write
  // blocks until Fill reads; done on this thread it would never return.
  std::thread writer([&] {
    EXPECT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fds[1]);
  });
  InputFile input;
  input.Open("/dev/fd/" + std::to_string(fds[0]), "standard input");
  EXPECT_FALSE(input.IsRegular());
  InputSpool spool;
  spool.Fill(input, dir.Path());
  writer.join();
  ::close(fds[0]);
  ASSERT_TRUE(spool.Holds());
  EXPECT_EQ(std::filesystem::path(spool.Path()).parent_path(), dir.Path());
  EXPECT_EQ(std::filesystem::path(spool.Path()).filename().string().substr(0, 8), "boxgrid-");
  struct stat st {};
  ASSERT_EQ(::stat(spool.Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadAll(spool.Path()), data);
  // A copy, not a reference: Remove empties the path that Path() refers to.
  const std::string path = spool.Path();
  spool.Remove();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(spool.Holds());
}

TEST(InputSpoolTest, FolderThatCannotHoldItIsNamed) {
  TestDir dir;
  InputFile input;
  input.Open("/dev/null", "/dev/null");
  InputSpool spool;
  try {
    // Nothing creates "gone", so making the file in it fails with ENOENT.
    spool.Fill(input, dir.Join("gone"));
    FAIL() << "no failure";
  } catch (const RunEnd& end) {
    EXPECT_EQ(end.status, EXIT_IO_FAILURE);
    EXPECT_EQ(end.message, "Cannot create " + dir.Join("gone") + ": No such file or directory");
  }
  EXPECT_FALSE(spool.Holds());
}

}  // namespace
}  // namespace common
