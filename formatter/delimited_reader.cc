#include "formatter/delimited_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/early_end.h"
#include "common/strings.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// Room of a cell kept from one record to the next; a larger one is given back.
constexpr std::size_t kKeptCellRoom = 1 << 20;

bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

// A cell holds text when it has a byte other than a blank or a line break.
bool HoldsText(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return c != ' ' && c != DATA_LINE_BREAK; });
}

void ClearCell(std::string& cell) {
  common::ClearKeepingRoom(cell, kKeptCellRoom);
}

// The UTF-8 byte order mark, skipped at the start of the input under /UTF8.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ByteFill FillFrom(common::InputFile& input, bool skipByteOrderMark) {
  if (!skipByteOrderMark) {
    return [&input](char* to, std::size_t room) { return input.ReadInto(to, room); };
  }
  // The first bytes are gathered until they show whether the input opens with a mark.
  return [&input, first = true](char* to, std::size_t room) mutable -> std::size_t {
    if (!first || room < kByteOrderMark.size()) return input.ReadInto(to, room);
    first = false;
    std::size_t got = 0;
    while (got < kByteOrderMark.size()) {
      const std::size_t more = input.ReadInto(to + got, room - got);
      if (more == 0) break;
      got += more;
    }
    if (std::string_view(to, got).substr(0, kByteOrderMark.size()) != kByteOrderMark) return got;
    std::copy(to + kByteOrderMark.size(), to + got, to);
    got -= kByteOrderMark.size();
    return got > 0 ? got : input.ReadInto(to, room);
  };
}

DelimitedReader::DelimitedReader(InputForm form, char delimiter, ByteFill fill)
    : form_(form), delimiter_(delimiter), fill_(std::move(fill)), buffer_(kBufferSize) {
  if (form_ == InputForm::TSV) delimiter_ = '\t';
}

// Makes `count` bytes available from pos_ unless the input ends first.
bool DelimitedReader::Ensure(std::size_t count) {
  while (end_ - pos_ < count && !atEnd_) {
    if (pos_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    const std::size_t got = fill_(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) atEnd_ = true;
    end_ += got;
    filled_ += got;
  }
  return end_ - pos_ >= count;
}

// Consumes the CR or LF at pos_, and the LF of a CR LF pair.
void DelimitedReader::ConsumeLineEnd() {
  const char c = buffer_[pos_++];
  if (c == '\r' && !(Ensure(1) && buffer_[pos_] == '\n')) return;
  if (c == '\r') ++pos_;
  ++line_;
}

bool DelimitedReader::AtCommentLine() {
  if (!Ensure(1)) return false;
  const char first = buffer_[pos_];
  if (first == ';' || first == ':') return true;
  if (first != '/' || !Ensure(2)) return false;
  return buffer_[pos_ + 1] == '*' || buffer_[pos_ + 1] == '=';
}

bool DelimitedReader::ReadLine(std::string& line) {
  line.clear();
  if (!Ensure(1)) return false;
  for (;;) {
    const char* begin = buffer_.data() + pos_;
    const char* lf = static_cast<const char*>(std::memchr(begin, '\n', end_ - pos_));
    if (lf == nullptr) {
      line.append(begin, end_ - pos_);
      pos_ = end_;
      if (!Ensure(1)) return true;
      continue;
    }
    line.append(begin, static_cast<std::size_t>(lf - begin));
    pos_ += static_cast<std::size_t>(lf - begin) + 1;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
}

void DelimitedReader::BeginRecord(DelimitedRecord& record) {
  const std::int64_t stored = std::min<std::int64_t>(record.fields, MAX_COLUMNS);
  for (std::int64_t c = 1; c <= stored; ++c) ClearCell(record.cells[static_cast<std::size_t>(c)]);
  record.textColumn = 0;
  record_ = &record;
  // The first field begins with the record.
  record.fields = 1;
  cell_ = &record.cells[1];
  cellHasText_ = false;
}

void DelimitedReader::Take(std::string_view bytes) {
  if (cell_ != nullptr) cell_->append(bytes);
  if (!cellHasText_) cellHasText_ = HoldsText(bytes);
}

// Ends the current field; the next one begins (a record's last one is then not counted).
void DelimitedReader::EndField() {
  DelimitedRecord& record = *record_;
  if (cellHasText_) record.textColumn = record.fields;
  cellHasText_ = false;
  ++record.fields;
  cell_ = record.fields <= MAX_COLUMNS ? &record.cells[static_cast<std::size_t>(record.fields)]
                                       : nullptr;
}

// The bytes from pos_ before the first `stop`, CR or LF (or the buffer's end).
std::size_t DelimitedReader::RunLength(char stop) const {
  return common::SpanWithout(std::string_view(buffer_.data() + pos_, end_ - pos_), stop, '\r',
                             '\n');
}

bool DelimitedReader::ReadRecord(DelimitedRecord& record) {
  if (!Ensure(1)) return false;
  BeginRecord(record);
  const bool read = form_ == InputForm::TSV ? ReadTsv() : ReadCsv();
  // EndField counted a field after the last one.
  --record.fields;
  record_ = nullptr;
  cell_ = nullptr;
  return read;
}

// A line cut at TAB; the line ends at LF, one CR before it dropped, or at the end.
bool DelimitedReader::ReadTsv() {
  for (;;) {
    if (!Ensure(1)) break;
    const std::size_t run = RunLength(delimiter_);
    Take(std::string_view(buffer_.data() + pos_, run));
    pos_ += run;
    if (pos_ == end_) continue;
    const char c = buffer_[pos_];
    if (c == '\t') {
      ++pos_;
      EndField();
    } else if (c == '\n') {
      ++pos_;
      ++line_;
      break;
    } else if (Ensure(2) && buffer_[pos_ + 1] == '\n') {  // CR LF
      pos_ += 2;
      ++line_;
      break;
    } else {  // a CR of its own is a character
      ++pos_;
      Take("\r");
    }
  }
  EndField();
  return true;
}

// The states and their order of tests are those of csv.reader's default dialect (doubled
// quotes, no escape character, no skipping of initial spaces, not strict).  A line break
// in a quoted field (CR LF, CR or LF) becomes one DATA_LINE_BREAK.
bool DelimitedReader::ReadCsv() {
  State state = State::START_RECORD;
  while (Ensure(1)) {
    const char c = buffer_[pos_];
    switch (state) {
      case State::START_RECORD:
        if (IsLineEnd(c)) {  // an empty line: a record without text
          ConsumeLineEnd();
          EndField();
          return true;
        }
        state = State::START_FIELD;
        [[fallthrough]];
      case State::START_FIELD:
        if (IsLineEnd(c)) {
          ConsumeLineEnd();
          EndField();
          return true;
        }
        if (c == quote_) {
          ++pos_;
          quoteLine_ = line_;
          state = State::IN_QUOTED;
        } else if (c == delimiter_) {
          ++pos_;
          EndField();
        } else {
          state = State::IN_FIELD;
        }
        break;
      case State::IN_FIELD: {
        const std::size_t run = RunLength(delimiter_);
        Take(std::string_view(buffer_.data() + pos_, run));
        pos_ += run;
        if (pos_ == end_) break;
        if (IsLineEnd(buffer_[pos_])) {
          ConsumeLineEnd();
          EndField();
          return true;
        }
        ++pos_;  // the delimiter
        EndField();
        state = State::START_FIELD;
        break;
      }
      case State::IN_QUOTED: {
        const std::size_t run = RunLength(quote_);
        Take(std::string_view(buffer_.data() + pos_, run));
        pos_ += run;
        if (pos_ == end_) break;
        if (buffer_[pos_] == quote_) {
          ++pos_;
          state = State::QUOTE_IN_QUOTED;
        } else {
          ConsumeLineEnd();
          Take(std::string_view(&DATA_LINE_BREAK, 1));
        }
        break;
      }
      case State::QUOTE_IN_QUOTED:
        if (c == quote_) {  // a doubled quote
          ++pos_;
          Take(std::string_view(&quote_, 1));
          state = State::IN_QUOTED;
        } else if (c == delimiter_ && IsLineEnd(c)) {
          // A line end taken as the delimiter still ends the line, and with it the record
          // after one more (empty) field.
          ConsumeLineEnd();
          EndField();
          EndField();
          return true;
        } else if (c == delimiter_) {
          ++pos_;
          EndField();
          state = State::START_FIELD;
        } else if (IsLineEnd(c)) {
          ConsumeLineEnd();
          EndField();
          return true;
        } else {  // text after the closing quote joins the field
          ++pos_;
          Take(std::string_view(&c, 1));
          state = State::IN_FIELD;
        }
        break;
    }
  }
  // The input ends: the field being read is the record's last, a quoted one running to the
  // end.
  if (state == State::IN_QUOTED) unclosedLine_ = quoteLine_;
  EndField();
  return true;
}

bool ReadPreamble(DelimitedReader& reader, DelimitedRecord& record,
                  const std::function<void(std::string_view line)>& onLine) {
  std::string line;
  for (;;) {
    if (reader.AtCommentLine()) {
      reader.ReadLine(line);
      onLine(line);
      continue;
    }
    if (!reader.ReadRecord(record)) return false;
    if (record.textColumn > 0) return true;
  }
}

void ScanDelimited(RunContext& ctx, DelimitedReader& reader, common::CellStore& store,
                   bool atStart) {
  DelimitedRecord record;
  bool more =
      atStart ? ReadPreamble(reader, record, [](std::string_view) {}) : reader.ReadRecord(record);
  while (more) {
    CheckEscape(ctx);
    if (record.textColumn > MAX_COLUMNS) {
      ctx.console.PrintLine("Sorry.  But program is currently limited to handle " +
                            std::to_string(MAX_COLUMNS) + " columns.");
      ctx.console.PrintLine("Contact Odran Quillby if this is a serious problem for you.");
      common::EndRun(EXIT_USAGE);
    }
    // Every cell up to the last one with text, so that column 1 starts the row.
    for (int c = 1; c <= record.textColumn; ++c) {
      store.Append(c, ALIGN_DEFAULT, record.cells[static_cast<std::size_t>(c)], true);
    }
    more = reader.ReadRecord(record);
  }
  record = DelimitedRecord();  // the last record's room is not kept through the layout
  if (reader.UnclosedQuoteLine() > 0) {
    ctx.console.PrintLine("Unclosed quote in the field that begins on line " +
                          std::to_string(reader.UnclosedQuoteLine()) + ".");
  }
  if (store.Count() > 0) RenderTable(ctx, store);
}

}  // namespace formatter
