// Delimited input (/TSV, /CSV): reads records of cells from a byte stream -- TSV as lines
// cut at TAB, CSV as Python's csv.reader reads it -- and scans them into the cell store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/cell_store.h"
#include "common/files.h"
#include "formatter/layout.h"
#include "formatter/settings.h"

namespace formatter {

struct RunContext;

/// One record of delimited input.
struct DelimitedRecord {
  /// The cells of columns 1..MAX_COLUMNS as data texts (a line break inside a quoted field
  /// is DATA_LINE_BREAK); cells past `fields` are empty.
  std::array<std::string, MAX_COLUMNS + 1> cells;
  std::int64_t fields = 0;      ///< fields of the record; those past MAX_COLUMNS only looked at
  std::int64_t textColumn = 0;  ///< highest column whose cell holds text (0: a row to skip)
};

/// Fills up to `room` bytes at `to` and returns their count; 0 at the end of the input.
using ByteFill = std::function<std::size_t(char* to, std::size_t room)>;

/// True for the forms this module reads (/TSV, /CSV).
constexpr bool IsDelimitedForm(InputForm form) {
  return form == InputForm::TSV || form == InputForm::CSV;
}

/// A ByteFill reading `input` (which must outlive it), a UTF-8 byte order mark at its start
/// left out when `skipByteOrderMark`.
ByteFill FillFrom(common::InputFile& input, bool skipByteOrderMark = false);

/// Reads delimited records through a buffer of fixed size: memory is one record's cells.
class DelimitedReader {
 public:
  /// A reader of `form` (TSV or CSV) with `delimiter` (CSV), pulling bytes from `fill`.
  DelimitedReader(InputForm form, char delimiter, ByteFill fill);

  /// True when the next record begins with a comment or option line (";", ":", "/*", "/=").
  bool AtCommentLine();
  /// Reads the rest of the current line, to its LF, one CR before the LF dropped.
  bool ReadLine(std::string& line);
  /// Reads the next record into `record`; false (record untouched) at the end of input.
  bool ReadRecord(DelimitedRecord& record);
  /// The line (LF-ended lines counted from 1) where a quoted field left open at the end of
  /// the input began; 0 while there is none.
  std::uint64_t UnclosedQuoteLine() const { return unclosedLine_; }
  /// The line of the next byte (counted from 1, or from the line given to StartAtLine).
  std::uint64_t Line() const { return line_; }
  /// Counts the lines from `line` on: the input begins there.
  void StartAtLine(std::uint64_t line) { line_ = line; }
  /// The bytes taken from the fill so far and read.
  std::uint64_t Consumed() const { return filled_ - (end_ - pos_); }

 private:
  enum class State { START_RECORD, START_FIELD, IN_FIELD, IN_QUOTED, QUOTE_IN_QUOTED };

  bool Ensure(std::size_t count);
  void ConsumeLineEnd();
  void BeginRecord(DelimitedRecord& record);
  void Take(std::string_view bytes);
  void EndField();
  std::size_t RunLength(char stop) const;
  bool ReadTsv();
  bool ReadCsv();

  InputForm form_;
  char delimiter_;
  char quote_ = '"';
  ByteFill fill_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::uint64_t line_ = 1;    // the line of the next byte
  std::uint64_t filled_ = 0;  // bytes taken from fill_
  std::uint64_t quoteLine_ = 0;
  std::uint64_t unclosedLine_ = 0;
  DelimitedRecord* record_ = nullptr;  // the record being read
  std::string* cell_ = nullptr;        // the stored cell being filled, null past the last
  bool cellHasText_ = false;
};

/// The comment and option lines at the top of the input: passes each one before the first
/// data line to `onLine` and skips the rows without text; true with the first data row in
/// `record`, false when the input ends first.
bool ReadPreamble(DelimitedReader& reader, DelimitedRecord& record,
                  const std::function<void(std::string_view line)>& onLine);

/// Scans delimited input into `store` (cells of ALIGN_DEFAULT, data texts), lays the table
/// out and prints the unclosed-quote warning when the input has ended inside a quote.
/// `atStart`: the reader begins at the input's start, where comment lines may come first.
void ScanDelimited(RunContext& ctx, DelimitedReader& reader, common::CellStore& store,
                   bool atStart = true);

}  // namespace formatter
