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

/// The name of `tag` (from "<" to ">" as written): the tag upper-cased as `mode` does, cut
/// before its first blank with ">" put after it, looked up among the names acted on.
TagName ReadTagName(std::string_view tag, common::TextMode mode);

/// The alignment `tag`, upper-cased, names by "ALIGN=" followed by BLEEDLEFT or LEFT,
/// CENTER, RIGHT or BLEEDRIGHT, JUSTIFY (the first of these kinds found anywhere in the
/// tag, in that order); ALIGN_DEFAULT when it names none.
AlignCode TagAlignment(std::string_view tag, common::TextMode mode);

}  // namespace formatter
