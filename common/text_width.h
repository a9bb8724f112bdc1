// Display width of texts: every measure of the formatter (widths, cuts, blanks, tabs) goes
// through here.  Bytes mode counts bytes; UTF-8 mode counts display columns of extended
// grapheme clusters, reading ill-formed bytes as CP437 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

/// How texts are measured and written.  In UTF-8 mode a cluster is 2 columns when a code
/// point in it is wide, fullwidth or emoji-presented, when it holds U+FE0F or is a flag; 0
/// when it holds only zero-width code points; else 1.  Control bytes are read as the CP437
/// glyphs they are written as (the break mark 01h and TAB stand alone), and a cluster with
/// no base counts the column it adds to the one-column character it follows when written.
enum class TextMode : unsigned char {
  BYTES,  ///< one byte is one character of width 1 (CP437)
  UTF8,   ///< UTF-8: grapheme clusters of 0, 1 or 2 columns
};

/// A measure of a whole text.
struct TextMeasure {
  std::size_t width = 0;          ///< display columns
  std::size_t widestCluster = 0;  ///< the widest single character (cluster)
};

/// The prefix of a text that fits a width.
struct TextFit {
  std::size_t size = 0;                            ///< bytes of the most whole clusters that fit
  std::size_t width = 0;                           ///< their width
  bool whole = false;                              ///< the whole text fits
  std::size_t lastBlank = std::string_view::npos;  ///< last cluster that is exactly " " in it
  std::size_t lastBlankWidth = 0;                  ///< the width of the text before that blank
  /// The fitting part holds only printable ASCII and well-formed UTF-8: AppendUtf8Output
  /// would leave it as it stands.
  bool asWritten = true;
  std::size_t stop = std::string_view::npos;       ///< `stopByte` reached within the width
};

/// The display width of a text.
std::size_t TextWidth(std::string_view text, TextMode mode = TextMode::BYTES);

/// The width of a text and of its widest cluster.
TextMeasure MeasureText(std::string_view text, TextMode mode);

/// The most whole clusters of `text` that fit `maxWidth` columns.  With `stopByte` >= 0
/// the walk ends at the first such byte whose part before it fits (`stop`); `lastBlank` is
/// filled only when the text does not fit whole.
TextFit FitWidth(std::string_view text, std::size_t maxWidth, TextMode mode, int stopByte = -1);

/// The byte offset where the cluster starting at `start` (< text.size()) ends.
std::size_t ClusterEnd(std::string_view text, std::size_t start, TextMode mode);

/// The width of one cluster (a whole cluster as ClusterEnd cuts it).
std::size_t ClusterWidth(std::string_view cluster, TextMode mode);

/// The first blank (a cluster that is exactly " ") at or after `from`, or npos.
std::size_t FindBlank(std::string_view text, std::size_t from, TextMode mode);

/// Appends `text` as a UTF-8 output writes it: well-formed UTF-8 as it stands, every other
/// byte as its CP437 character, bytes 01h-1Fh and 7Fh as their CP437 glyphs (TAB kept when
/// `keepTab`), 00h as a blank.
void AppendUtf8Output(std::string& out, std::string_view text, bool keepTab);

/// AppendUtf8Output into a new string.
std::string Utf8Output(std::string_view text, bool keepTab);

/// True when `text` needs no change to be written by AppendUtf8Output (keeping TAB).
bool IsPlainUtf8Output(std::string_view text);

/// Appends the UTF-8 of code point `cp` (at most 10FFFFh, no surrogate).
void AppendCodePoint(std::string& out, char32_t cp);

/// The UTF-8 of the CP437 character `code` (128-255) or ASCII `code` (0-127) as a text
/// escape gives it under UTF-8: no glyph for controls.
void AppendCodeUtf8(std::string& out, unsigned char code);

char UpperChar(char c);  // declared with the other text utilities in common/strings.h

/// One byte upper-cased: in bytes mode as the programs do (a-z and the CP437 letters),
/// in UTF-8 mode a-z only.
inline char UpperChar(char c, TextMode mode) {
  if (mode == TextMode::BYTES) return UpperChar(c);
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
/// A text upper-cased byte by byte with UpperChar(c, mode).
std::string UpperCase(std::string_view text, TextMode mode);

/// The text without a leading UTF-8 byte order mark.
std::string_view WithoutByteOrderMark(std::string_view text);

}  // namespace common
