#include "common/file_spec.h"

#include "common/platform_services.h"

namespace common {
namespace {

bool IsRefusedByte(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b < 32 || b == 127;
}

// Appends the components of `path` to the absolute path `out` ("" standing for the root),
// resolving "." and ".." lexically and skipping empty components.  False when ".." climbs
// above the root.
bool AppendComponents(std::string_view path, std::string& out) {
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (out.empty()) return false;
      out.resize(out.rfind('/'));
      continue;
    }
    out += '/';
    out += part;
  }
  return true;
}

// True when `name` names a directory by its form: a trailing "/", or "." or ".." last.
bool EndsAtDirectory(std::string_view name) {
  if (name.back() == '/') return true;
  size_t slash = name.rfind('/');
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  return last == "." || last == "..";
}

}  // namespace

int EXTFSPEC(std::string_view name, std::string_view defaultExt, std::string& result) {
  if (name.empty()) {
    result.clear();
    return SPEC_INVALID;
  }
  for (char c : name) {
    if (IsRefusedByte(c)) {
      result.clear();
      return SPEC_INVALID;
    }
  }
  std::string path;  // built without a trailing "/"; empty means the root
  if (name.front() != '/') {
    std::string cwd = CurrentDirectory();
    // Without a current directory a relative name cannot be placed anywhere.
    if (cwd.empty() || cwd.front() != '/') {
      result.clear();
      return SPEC_INVALID;
    }
    AppendComponents(cwd, path);
  }
  if (!AppendComponents(name, path)) {
    result = "/";
    return SPEC_INVALID;
  }

  int status = SPEC_OK;
  if (EndsAtDirectory(name)) {
    if (!path.empty() && !DirectoryExists(path)) status = SPEC_NO_DIRECTORY;
    path += "/*";
    result = std::move(path);
    return status;
  }
  if (DirectoryExists(path)) {
    path += "/*";
    result = std::move(path);
    return status;
  }
  size_t slash = path.rfind('/');
  if (slash > 0 && !DirectoryExists(std::string_view(path).substr(0, slash))) {
    status = SPEC_NO_DIRECTORY;
  }
  if (!defaultExt.empty() && path.find('.', slash) == std::string::npos) {
    if (defaultExt.front() != '.') path += '.';
    path += defaultExt;
  }
  result = std::move(path);
  return status;
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  size_t slash = path.rfind('/');
  size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  size_t cut = path.size();
  for (size_t i = start + 1; i < path.size(); ++i) {
    if (path[i] == '.' && path[i - 1] != '.') {
      cut = i;
      break;
    }
  }
  std::string out(path.substr(0, cut));
  out += extension;
  return out;
}

}  // namespace common
