// Markup tags as the scan reads them: what a tag does, from its name in any letter case,
// and the alignment named by a cell tag's attributes.
#pragma once

#include <string_view>

#include "common/text_width.h"
#include "formatter/settings.h"

namespace formatter {

/// What a tag does; NONE for a tag that does nothing.
enum class TagKind {
  NONE,
  BREAK,         ///< <BR>
  RULE,          ///< <HR>
  CAPTION,       ///< <CAPTION> or <TITLE>
  CAPTION_END,   ///< </CAPTION> or </TITLE>
  TABLE,         ///< <TABLE>
  TABLE_END,     ///< </TABLE>
  ROW,           ///< <TR>
  CELL,          ///< <TD> or <TH>
  VERBATIM,      ///< <VERBATIM>
  VERBATIM_END,  ///< </VERBATIM>
};

/// A tag read: its kind, and whether a blank follows its name (attributes).
struct TagName {
  TagKind kind = TagKind::NONE;  ///< what the tag does
  bool attributes = false;       ///< a blank follows the name; set when the kind is not NONE
};

/// ReadTagName for any tag, out of line.
TagName ReadAnyTagName(std::string_view tag, common::TextMode mode);

/// The name of `tag` (from "<" to ">" as written): the tag upper-cased as `mode` does, cut
/// before its first blank with ">" put after it, looked up among the names acted on.
/// The tags of every row are settled in line: an end tag of five bytes ("</TD>") names
/// nothing acted on (those are longer), and "<TD>", "<TH>", "<TR>", alone or followed by a
/// blank, are four bytes whose letters only a-z and A-Z upper-case to.
inline TagName ReadTagName(std::string_view tag, common::TextMode mode) {
  if (tag.size() == 5 && tag[1] == '/') return {};
  // A cell tag with attributes ("<TD ALIGN=RIGHT>") has the name of three bytes and ">".
  const bool attributes = tag.size() > 4 && tag[3] == ' ';
  if (tag.size() == 4 || attributes) {
    auto word = [](char a, char b, char c, char d) {
      return static_cast<unsigned>(static_cast<unsigned char>(a)) |
             static_cast<unsigned>(static_cast<unsigned char>(b)) << 8 |
             static_cast<unsigned>(static_cast<unsigned char>(c)) << 16 |
             static_cast<unsigned>(static_cast<unsigned char>(d)) << 24;
    };
    // Setting bit 5 of a letter gives its small form, and only its two cases give that.
    const unsigned small =
        word(tag[0], tag[1], tag[2], attributes ? '>' : tag[3]) | word(0, 0x20, 0x20, 0);
    if (small == word('<', 't', 'd', '>') || small == word('<', 't', 'h', '>')) {
      return {TagKind::CELL, attributes};
    }
    if (small == word('<', 't', 'r', '>')) return {TagKind::ROW, attributes};
  }
  return ReadAnyTagName(tag, mode);
}

/// The alignment `tag`, upper-cased, names by "ALIGN=" followed by BLEEDLEFT or LEFT,
/// CENTER, RIGHT or BLEEDRIGHT, JUSTIFY (the first of these kinds found anywhere in the
/// tag, in that order); ALIGN_DEFAULT when it names none.
AlignCode TagAlignment(std::string_view tag, common::TextMode mode);

}  // namespace formatter
