// The formatter's settings record and the alignment codes stored with cells and settings.
#pragma once

#include <string>

namespace formatter {

/// Alignment of a cell or a setting.
enum AlignCode : int {
  ALIGN_ASIS = 1,     ///< no alignment step (every cell of a column-count table)
  ALIGN_LEFT = 2,     ///< flush left (L)
  ALIGN_JUSTIFY = 3,  ///< blanks widened to fill the line (J)
  ALIGN_CENTER = 4,   ///< centred (C)
  ALIGN_RIGHT = 5,    ///< flush right (R)
  ALIGN_DEFAULT = 6,  ///< resolved per row: header, stub or body default
  ALIGN_DECIMAL = 7,  ///< numbers only: decimal points lined up (D); never stored with a cell
};

/// How the input is read.
enum class InputForm {
  LINES,  ///< a cell per line, or HTML-like markup once a "<TABLE>" line is seen
  TSV,    ///< /TSV: a row per line, cells separated by TAB
  CSV,    ///< /CSV: comma-separated values (the delimiter in Settings::csvDelimiter)
  HTML,   ///< /HTML: an HTML document
};

/// Forced line break inside a cell or caption text.
inline constexpr char LINE_BREAK_MARK = '\x01';
/// A horizontal rule, always on a line of its own inside a cell text.
inline constexpr char RULE_MARK = '\x02';
/// The forced line break of a data text, whose other bytes are all characters: LF, which
/// no delimited or HTML cell can hold as a character.
inline constexpr char DATA_LINE_BREAK = '\n';

/// How a cell text marks its forced line breaks and rules.
struct TextMarks {
  char lineBreak = LINE_BREAK_MARK;  ///< the byte that ends a line of the cell
  bool rules = true;                 ///< a line of RULE_MARK alone is a rule
};
/// Texts of the line and markup forms and captions: 01h breaks, 02h rules.
inline constexpr TextMarks MARKED_TEXT{LINE_BREAK_MARK, true};
/// Data texts (delimited and HTML cells): LF breaks, 01h and 02h are characters.
inline constexpr TextMarks DATA_TEXT{DATA_LINE_BREAK, false};
/// The marks of a stored record's text.
constexpr TextMarks MarksOf(bool dataText) {
  return dataText ? DATA_TEXT : MARKED_TEXT;
}

/// Exit statuses of the formatter.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_ESCAPE = 253;
inline constexpr int EXIT_NO_INPUT = 254;
inline constexpr int EXIT_USAGE = 255;

/// Every option value of a run, with its default.
struct Settings {
  std::string inputFile;            ///< absolute path of the input
  std::string outputFile;           ///< absolute path of the output
  int columnCount = 0;              ///< /n; 0 = markup input
  int width = 80;                   ///< /WIDTH=
  int pageLength = 0;               ///< /PAGE=; 0 = one continuous page
  int pageWidth = 0;                ///< /PAGEW=; 0 until resolved to width; layout may raise it
  bool eject = true;                ///< /EJECT
  bool debug = false;               ///< /DEBUG
  int buffer = 1;                   ///< /BUFF=: blanks on each side of a vertical bar
  std::string continuation = "__";  ///< /CONT=
  std::string rule = std::string(1, '\0');  ///< /RULE=; one NUL byte = unset
  std::string border = "D";                 ///< /BORDER=
  int borderSetStart = 11;                  ///< 1, 6, 11 or 16, from border
  AlignCode alignDefault = ALIGN_LEFT;
  AlignCode alignHeader = ALIGN_CENTER;
  AlignCode alignNumeric = ALIGN_RIGHT;
  AlignCode alignStub = ALIGN_LEFT;
  std::string columnAdjust;                ///< /+n/-n/@n chain without its leading "/"
  std::string caption;                     ///< caption lines; LINE_BREAK_MARK for forced breaks
  std::string outputExtension = ".TAB";    ///< /EXT=. (kept for the settings echo)
  bool tableMarkupSeen = false;            ///< a line "<TABLE>" was found by the pre-scan
  InputForm inputForm = InputForm::LINES;  ///< /TSV, /CSV, /HTML
  char csvDelimiter = ',';                 ///< /CSV=c
  bool utf8 = false;                       ///< /UTF8: UTF-8 text, widths in display columns
  bool lineFeedOnly = false;               ///< /LF: output lines end with LF alone
  bool skipByteOrderMark = false;          ///< /UTF8 came from a source read before the input
  bool quiet = false;                      ///< /QUIET: only warnings and errors on the console
};

}  // namespace formatter
