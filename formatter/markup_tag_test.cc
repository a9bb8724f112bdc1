/*
 * Checks ReadTagName and TagAlignment in two ways: with hand-picked tags whose answers are written
 * out, and with random tags whose answers come from the slow, plain readings PlainTagName and
 * PlainAlignment. Both plain readings upper-case the text in the given mode and then compare or
 * search strings, so they have no shortcuts by length or by word. The random test hands one tag to
 * both sides in both text modes and stops at the first difference. The attributes flag is compared
 * just for tags that do something, because the header promises it only for those.
 */
#include "formatter/markup_tag.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "common/strings.h"

namespace formatter {
namespace {

using common::TextMode;

// The plain reading the word-wise one must match: the name upper-cased byte by byte, cut
// at the first blank with ">" put after it, compared with each name in turn.
TagName PlainTagName(std::string_view tag, TextMode mode) {
  // Without a blank, substr(0, npos) takes the whole tag with its own ">", if it has one. With a
  // blank the ">" is put back: "<tH ALIGN=RIGHT>" is cut to "<tH", becomes "<TH" and then "<TH>",
  // a CELL. A cut-off "<TD" gets no ">" and so matches nothing.
  const std::size_t blank = tag.find(' ');
  TagName result;
  result.attributes = blank != std::string_view::npos;
  std::string name = common::UpperCase(tag.substr(0, blank), mode);
  if (result.attributes) name += '>';
  if (name == "<BR>") result.kind = TagKind::BREAK;
  if (name == "<HR>") result.kind = TagKind::RULE;
  if (name == "<CAPTION>" || name == "<TITLE>") result.kind = TagKind::CAPTION;
  if (name == "</CAPTION>" || name == "</TITLE>") result.kind = TagKind::CAPTION_END;
  if (name == "<TABLE>") result.kind = TagKind::TABLE;
  if (name == "</TABLE>") result.kind = TagKind::TABLE_END;
  if (name == "<TR>") result.kind = TagKind::ROW;
  if (name == "<TD>" || name == "<TH>") result.kind = TagKind::CELL;
  if (name == "<VERBATIM>") result.kind = TagKind::VERBATIM;
  if (name == "</VERBATIM>") result.kind = TagKind::VERBATIM_END;
  return result;
}

// The order of the tests decides, not the order in the tag: a LEFT anywhere beats a RIGHT that
// stands before it. These are substring searches, so "VALIGN=LEFT" counts as LEFT and
// "ALIGN=CENTERED" as CENTER.
AlignCode PlainAlignment(std::string_view tag, TextMode mode) {
  const std::string upper = common::UpperCase(tag, mode);
  auto has = [&](std::string_view what) { return upper.find(what) != std::string::npos; };
  if (has("ALIGN=BLEEDLEFT") || has("ALIGN=LEFT")) return ALIGN_LEFT;
  if (has("ALIGN=CENTER")) return ALIGN_CENTER;
  if (has("ALIGN=RIGHT") || has("ALIGN=BLEEDRIGHT")) return ALIGN_RIGHT;
  if (has("ALIGN=JUSTIFY")) return ALIGN_JUSTIFY;
  return ALIGN_DEFAULT;
}

TEST(ReadTagName, ReadsNamesInAnyCaseAndStopsAtTheFirstBlank) {
  struct Case {
    std::string tag;
    TextMode mode;
    TagKind kind;
    bool attributes;
  };
  // Some literals are split because a hex escape would otherwise take the following B or D as one
  // more digit. The NUL case needs an explicit length of 4, or the string would end before the
  // NUL. The bytes C4 and 14 test the in-line reading, which sets bit 5: C4 gives E4, not "d"
  // (64), and 14 gives 34, not "t" (74), so neither tag may pass for a cell.
  const Case cases[] = {
      {"<td>", TextMode::BYTES, TagKind::CELL, false},
      {"<tH ALIGN=RIGHT>", TextMode::BYTES, TagKind::CELL, true},
      {"<TD >", TextMode::BYTES, TagKind::CELL, true},
      {"<TD  x>", TextMode::BYTES, TagKind::CELL, true},
      {"</td>", TextMode::BYTES, TagKind::NONE, false},
      {"<Verbatim>", TextMode::BYTES, TagKind::VERBATIM, false},
      {"</VERBATIM >", TextMode::BYTES, TagKind::VERBATIM_END, true},
      {"</VERBATIMX>", TextMode::BYTES, TagKind::NONE, false},
      {"</caption>", TextMode::UTF8, TagKind::CAPTION_END, false},
      {"<TITLE>", TextMode::UTF8, TagKind::CAPTION, false},
      // Code page letters upper-case to capitals in bytes mode only.
      {"<T\xA6"
       "BLE>",
       TextMode::BYTES, TagKind::TABLE, false},
      {"<T\xA6"
       "BLE>",
       TextMode::UTF8, TagKind::NONE, false},
      {"<TD", TextMode::BYTES, TagKind::NONE, false},
      {"<TD>x", TextMode::BYTES, TagKind::NONE, false},
      {std::string("<TD\0", 4), TextMode::BYTES, TagKind::NONE, false},
      {"<>", TextMode::BYTES, TagKind::NONE, false},
      // The four- and five-byte tags of every row.
      {"<tR>", TextMode::BYTES, TagKind::ROW, false},
      {"<Br>", TextMode::UTF8, TagKind::BREAK, false},
      {"</tr>", TextMode::BYTES, TagKind::NONE, false},
      {"<T\xC4"
       ">",
       TextMode::BYTES, TagKind::NONE, false},
      {"<\x14"
       "D>",
       TextMode::BYTES, TagKind::NONE, false},
      {"< TD>", TextMode::BYTES, TagKind::NONE, true},
  };
  for (const Case& c : cases) {
    const TagName name = ReadTagName(c.tag, c.mode);
    EXPECT_EQ(name.kind, c.kind) << c.tag;
    // For "< TD>" the table says true, but with kind NONE the flag is left unchecked.
    if (c.kind != TagKind::NONE) {
      EXPECT_EQ(name.attributes, c.attributes) << c.tag;
    }
  }
}

// Random tags built from the names acted on, in random case, with code page capitals,
// blanks, attributes, over-long and cut names, against the plain reading.
TEST(ReadTagName, MatchesThePlainReadingOnRandomTags) {
  const std::string_view names[] = {
      "<BR>", "<HR>", "<CAPTION>", "<TITLE>",    "</TITLE>", "</CAPTION>",  "<TABLE>", "</TABLE>",
      "<TR>", "<TD>", "<TH>",      "<VERBATIM>", "</TD>",    "</VERBATIM>", "<TDX>",   "<>"};
  // In " VALIGN=CENTER ALIGN=JUSTIFY" CENTER wins, being tested before JUSTIFY. "
  // ALIGN=ALIGN=LEFT" needs a search that starts again inside a failed match.
  const std::string_view attributes[] = {"",
                                         " ",
                                         " ALIGN=RIGHT",
                                         " align=left",
                                         " VALIGN=CENTER ALIGN=JUSTIFY",
                                         " ALIGN=x ALIGN=BLEEDRIGHT",
                                         " \xA6LIGN=CENTER",
                                         " ALIGN=ALIGN=LEFT",
                                         " ALIGN=",
                                         "  ALIGN=CENTERED ALIGN=RIGHT"};
  // The fixed seed makes a failing round come back when the same build runs again.
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string tag(names[random() % std::size(names)]);
    // Taken off so that the edits below can also reach the end of the name; most tags get it back
    // after their attributes.
    tag.pop_back();  // the ">"
    for (char& c : tag) {
      if (random() % 2 == 0) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Only an "A" still capital after the line above is replaced, so about one in eight. It
      // reads as "A" in bytes mode alone.
      if (c == 'A' && random() % 4 == 0) c = '\xA6';
      if (c == 'Y' && random() % 4 == 0) c = '\x98';
    }
    switch (random() % 6) {
      case 0:
        // The index picks "x", a blank, a NUL or the byte 80. The place may be the very front or
        // the end, so a tag may not even begin with "<".
        tag.insert(random() % (tag.size() + 1), 1, "x \0\x80"[random() % 4]);
        break;
      case 1:
        tag += std::string(random() % 12, 'Q');
        break;
      default:
        break;
    }
    tag += attributes[random() % std::size(attributes)];
    if (random() % 8 != 0) tag += '>';
    for (TextMode mode : {TextMode::BYTES, TextMode::UTF8}) {
      const TagName want = PlainTagName(tag, mode);
      const TagName got = ReadTagName(tag, mode);
      ASSERT_EQ(got.kind, want.kind) << tag;
      if (want.kind != TagKind::NONE) {
        ASSERT_EQ(got.attributes, want.attributes) << tag;
      }
      // Compared for tags of kind NONE too, since TagAlignment does not look at the name.
      ASSERT_EQ(TagAlignment(tag, mode), PlainAlignment(tag, mode)) << tag;
    }
  }
}

TEST(TagAlignment, FirstKindInOrderWhereverItStands) {
  struct Case {
    std::string_view tag;
    AlignCode align;
  };
  // Blanks around "=" and quotes are not skipped, and a cut value such as "RIGH" names nothing.
  // The last case shows that no tag name is needed.
  const Case cases[] = {
      {"<TD ALIGN=RIGHT ALIGN=LEFT>", ALIGN_LEFT},
      {"<TD ALIGN=JUSTIFY ALIGN=CENTER>", ALIGN_CENTER},
      {"<TD ALIGN=JUSTIFY ALIGN=BLEEDRIGHT>", ALIGN_RIGHT},
      {"<TD VALIGN=LEFT>", ALIGN_LEFT},
      {"<TD ALIGN=\"RIGHT\">", ALIGN_DEFAULT},
      {"<TD ALIGN = RIGHT>", ALIGN_DEFAULT},
      {"<TD ALIGN=RIGH", ALIGN_DEFAULT},
      {"=ALIGN=LEFT", ALIGN_LEFT},
  };
  for (const Case& c : cases) EXPECT_EQ(TagAlignment(c.tag, TextMode::BYTES), c.align) << c.tag;
}

}  // namespace
}  // namespace formatter
