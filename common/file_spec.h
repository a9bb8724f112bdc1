// File name normaliser: a name as typed becomes an absolute path, "." and ".."
// resolved lexically, repeated "/" folded, case and length kept; a directory becomes
// "dir/*".
#pragma once

#include <string>
#include <string_view>

namespace common {

/// Status: the name is valid and its directory exists.
inline constexpr int SPEC_OK = 0;
/// Status: empty name, a byte 0-31 or 127, or ".." above "/".
inline constexpr int SPEC_INVALID = -1;
/// Status: the directory part does not exist.
inline constexpr int SPEC_NO_DIRECTORY = 2;

/// Normalises `name` into `result` (which may alias `name`) and returns the status.  With
/// SPEC_INVALID the result is empty, except for ".." above "/", where it is "/".  A
/// non-empty `defaultExt` is appended to a last component without a ".".
int EXTFSPEC(std::string_view name, std::string_view defaultExt, std::string& result);

/// The output name derived from `path`: its last component cut at its first "." that
/// follows a character other than ".", then `extension` appended.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

}  // namespace common
