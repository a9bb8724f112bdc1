// Shared pieces of the fuzz targets: reporting a broken property so that libFuzzer keeps
// the input, and showing bytes readably in those reports.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

/// Prints "property failed: WHAT" with `detail` on standard error and aborts.
[[noreturn]] void Fail(const char* file, int line, const char* what, std::string_view detail);

/// Makes a folder the current directory while it lives (one input's run), so that
/// libFuzzer's own relative paths keep meaning what they meant at its start.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
  ~ScopedCurrentDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

/// `bytes` as a C string literal body (printable ASCII as is, others as \xHH), cut after
/// `limit` bytes.
std::string Escaped(std::string_view bytes, std::size_t limit = 600);

}  // namespace fuzz

/// Checks a property of a fuzz run; `detail` (a std::string expression) is only built on
/// failure.
#define FUZZ_CHECK(cond, detail)                                    \
  do {                                                              \
    if (!(cond)) ::fuzz::Fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)
