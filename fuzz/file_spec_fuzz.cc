// Fuzz target for the file name normaliser: EXTFSPEC on any name, run in a
// private folder holding a few directories, files and links, compared with a model that
// resolves the name lexically and asks stat(2) about directories.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_spec.h"
#include "common/test_dir.h"
#include "fuzz/fuzz_support.h"

namespace {

// The folder the names are resolved in; it lives as long as the process.
const std::string& Sandbox() {
  // Built on the first call, which comes from LLVMFuzzerInitialize, and then shared by every
  // input.
  static common::TestDir dir;
  return dir.Path();
}

// stat follows links, so a link to a directory counts as one; a missing path or a dangling link
// gives false.
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Expected {
  int status = 0;
  std::string result;
};

// Splits the absolute name into parts, drops "." and resolves ".." by text alone, then picks the
// ending by asking the disk. With cwd "/t", where "/t/a" is a directory and "/t/a/g" is not,
// "a/b/../g" with ext "txt" leaves the parts t, a, g and gives "/t/a/g.txt".
Expected ModelNormalised(std::string_view name, std::string_view ext, const std::string& cwd) {
  if (name.empty()) return {common::SPEC_INVALID, ""};
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and wrongly count as control
    // characters without this cast.
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) return {common::SPEC_INVALID, ""};
  }
  std::string full = name.front() == '/' ? std::string(name) : cwd + "/" + std::string(name);
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // A trailing slash leaves pos equal to the size: that pass yields an empty part, which is
  // skipped, and moves pos past the end.
  while (pos <= full.size()) {
    std::size_t end = full.find('/', pos);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Climbing above the root is the one invalid case whose result is "/" and not empty.
      if (parts.empty()) return {common::SPEC_INVALID, "/"};
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;

  // Taken from the name as given, because the parts no longer hold a final "." or "..".
  std::string_view last =
      name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
  if (name.back() == '/' || last == "." || last == "..") {
    int status = !path.empty() && !IsDirectory(path) ? common::SPEC_NO_DIRECTORY : common::SPEC_OK;
    return {status, path + "/*"};
  }
  if (IsDirectory(path)) return {common::SPEC_OK, path + "/*"};
  // The name ends in an ordinary part here, so path and parts are not empty; an empty parent means
  // the root.
  std::string parent = path.substr(0, path.rfind('/'));
  int status =
      !parent.empty() && !IsDirectory(parent) ? common::SPEC_NO_DIRECTORY : common::SPEC_OK;
  if (!ext.empty() && parts.back().find('.') == std::string::npos) {
    if (ext.front() != '.') path += '.';
    path += ext;
  }
  return {status, path};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  const fs::path root = Sandbox();
  fs::create_directories(root / "a" / "b");
  fs::create_directories(root / "x.y");
  fs::create_directories(root / "sp ace");
  std::ofstream(root / "f") << "file\n";
  std::ofstream(root / "a" / "g.txt") << "file\n";
  // The target is relative to the link's own folder, so "ln" leads to the "a" beside it.
  fs::create_directory_symlink("a", root / "ln");
  fs::create_symlink("nowhere", root / "dangling");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string ext =
      in.ConsumeBool() ? in.ConsumeBytesAsString(in.ConsumeIntegralInRange(1, 4)) : std::string();
  const std::string name = in.ConsumeRemainingBytesAsString();
  fuzz::ScopedCurrentDirectory inside(Sandbox());
  const std::string cwd = std::filesystem::current_path().string();

  // Filled beforehand so that a result left untouched on an invalid name shows up as a mismatch.
  std::string result = "previous";
  const int status = common::EXTFSPEC(name, ext, result);
  const Expected expected = ModelNormalised(name, ext, cwd);
  const std::string shown = "name " + fuzz::Escaped(name) + " ext " + fuzz::Escaped(ext) +
                            "\ngot      " + std::to_string(status) + " " + fuzz::Escaped(result) +
                            "\nexpected " + std::to_string(expected.status) + " " +
                            fuzz::Escaped(expected.result);
  FUZZ_CHECK(status == expected.status && result == expected.result, shown);

  // The caller may normalise a name in place.
  std::string inPlace = name;
  // Name and result are the same string here, so writing the result before the name is fully read
  // would show.
  const int inPlaceStatus = common::EXTFSPEC(inPlace, ext, inPlace);
  FUZZ_CHECK(inPlaceStatus == status && inPlace == result,
             shown + "\nin place " + std::to_string(inPlaceStatus) + " " + fuzz::Escaped(inPlace));

  // The path itself is normalised; a default extension is appended as given.
  if (status != common::SPEC_INVALID && ext.empty()) {
    FUZZ_CHECK(!result.empty() && result.front() == '/', shown);
    FUZZ_CHECK(result.find("//") == std::string::npos, shown);
    FUZZ_CHECK(result.find("/./") == std::string::npos && result.find("/../") == std::string::npos,
               shown);
  }
  return 0;
}
