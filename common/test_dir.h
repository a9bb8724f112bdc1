// Test support only (included by *_test.cc, never by the programs): a private temporary
// folder, removed with everything in it at the end, that can also serve as the current
// directory for a test's duration.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace common {

/// A fresh folder under /tmp, removed recursively on destruction.
class TestDir {
 public:
  TestDir() {
    std::string templ = "/tmp/boxgrid-test-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;
  /// Restores the previous current directory when EnterDir was called, then removes the
  /// folder (links are removed, never followed).
  ~TestDir() {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  /// The folder's absolute path, without a trailing "/".
  const std::string& Path() const { return path_; }
  /// `Path() + "/" + name`.
  std::string Join(const std::string& name) const { return path_ + "/" + name; }
  /// Makes the folder the current directory until destruction.
  void EnterDir() {
    if (previous_.empty()) previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
  /// Writes `bytes` into the file `name` inside the folder; returns its path.
  std::string WriteFile(const std::string& name, const std::string& bytes) const {
    std::string path = Join(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  /// Creates the directory `name` inside the folder; returns its path.
  std::string MakeDir(const std::string& name) const {
    std::string path = Join(name);
    std::filesystem::create_directories(path);
    return path;
  }

 private:
  std::string path_;
  std::string previous_;
};

/// The whole content of the file at `path` (empty when it cannot be read).
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A file opened for reading on construction and closed on destruction; fd is -1 when it
/// could not be opened.
struct ReadFd {
  explicit ReadFd(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ReadFd(const ReadFd&) = delete;
  ReadFd& operator=(const ReadFd&) = delete;
  ~ReadFd() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

}  // namespace common
