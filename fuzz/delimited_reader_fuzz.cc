// Fuzz target for the delimited reader: any bytes read as TSV or as CSV with any delimiter,
// pulled in chunks of any size, compared record by record with a plain model -- for CSV a
// character-by-character copy of csv.reader's state machine fed the lines that Python's
// newline='' iteration gives, each followed by its end-of-line step.
//
// Input: byte 0 picks the form (even: CSV, odd: TSV), byte 1 the delimiter, byte 2 the
// chunk size (0: 64 KiB); the rest is the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/delimited_reader.h"
#include "fuzz/fuzz_support.h"

namespace {

using formatter::InputForm;

struct Row {
  std::vector<std::string> cells;  // all of them
  bool operator==(const Row&) const = default;
};

struct Result {
  std::vector<Row> rows;  // only rows holding text
  std::uint64_t unclosedLine = 0;
};

bool HasText(const Row& row) {
  for (const std::string& cell : row.cells) {
    for (char c : cell) {
      if (c != ' ' && c != '\n') return true;
    }
  }
  return false;
}

void Keep(Result& result, Row row) {
  if (HasText(row)) result.rows.push_back(std::move(row));
}

Result ModelTsv(std::string_view data) {
  Result result;
  while (!data.empty()) {
    std::size_t lf = data.find('\n');
    std::string_view line = data.substr(0, lf);
    data.remove_prefix(lf == std::string_view::npos ? data.size() : lf + 1);
    // Only a CR before an LF is dropped: a last line without one keeps its CR.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    Row row;
    for (;;) {
      std::size_t tab = line.find('\t');
      row.cells.emplace_back(line.substr(0, tab));
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
    }
    Keep(result, std::move(row));
  }
  return result;
}

// csv.reader's states (default dialect: doubled quotes, no escape, not strict).
enum State { START_RECORD, START_FIELD, IN_FIELD, IN_QUOTED, QUOTE_IN_QUOTED, EAT_CRNL };

struct CsvModel {
  char delimiter = ',';
  State state = START_RECORD;
  std::vector<std::string> fields;
  std::string field;
  std::uint64_t line = 1;
  std::uint64_t quoteLine = 0;

  void SaveField() {
    fields.push_back(field);
    field.clear();
  }

  // One character, or the end of a line (eol).
  void Step(char c, bool eol) {
    const bool newline = !eol && (c == '\n' || c == '\r');
    switch (state) {
      case START_RECORD:
        if (eol) return;
        if (newline) {
          state = EAT_CRNL;
          return;
        }
        state = START_FIELD;
        [[fallthrough]];
      case START_FIELD:
        if (newline || eol) {
          SaveField();
          state = eol ? START_RECORD : EAT_CRNL;
        } else if (c == '"') {
          quoteLine = line;
          state = IN_QUOTED;
        } else if (c == delimiter) {
          SaveField();
        } else {
          field += c;
          state = IN_FIELD;
        }
        return;
      case IN_FIELD:
        if (newline || eol) {
          SaveField();
          state = eol ? START_RECORD : EAT_CRNL;
        } else if (c == delimiter) {
          SaveField();
          state = START_FIELD;
        } else {
          field += c;
        }
        return;
      case IN_QUOTED:
        if (eol) return;
        if (c == '"') {
          state = QUOTE_IN_QUOTED;
        } else {
          field += c;
        }
        return;
      case QUOTE_IN_QUOTED:
        if (!eol && c == '"') {
          field += c;
          state = IN_QUOTED;
        } else if (!eol && c == delimiter) {
          SaveField();
          state = START_FIELD;
        } else if (newline || eol) {
          SaveField();
          state = eol ? START_RECORD : EAT_CRNL;
        } else {
          field += c;
          state = IN_FIELD;
        }
        return;
      case EAT_CRNL:
        if (eol) state = START_RECORD;
        return;  // only CR and LF can come before the end of the line
    }
  }
};

// Line breaks inside a field (CR LF, CR, LF) become one LF, as the reader stores them.
std::string OneBreak(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\r') {
      out += '\n';
      if (i + 1 < field.size() && field[i + 1] == '\n') ++i;
    } else {
      out += field[i];
    }
  }
  return out;
}

Result ModelCsv(std::string_view data, char delimiter) {
  Result result;
  CsvModel m;
  m.delimiter = delimiter;
  auto emit = [&]() {
    Row row;
    for (const std::string& f : m.fields) row.cells.push_back(OneBreak(f));
    m.fields.clear();
    // csv.reader gives [] for an empty line; it holds no text either way.
    Keep(result, std::move(row));
  };
  std::size_t pos = 0;
  while (pos < data.size()) {
    // A line ends after LF, after CR LF, or after a CR of its own.
    std::size_t end = pos;
    while (end < data.size() && data[end] != '\n' && data[end] != '\r') ++end;
    if (end < data.size()) {
      if (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') ++end;
      ++end;
    }
    for (std::size_t i = pos; i < end; ++i) {
      m.Step(data[i], false);
      if (data[i] == '\n') ++m.line;
    }
    m.Step('\0', true);
    pos = end;
    if (m.state == START_RECORD) emit();
  }
  if (!m.field.empty() || m.state == IN_QUOTED) {
    if (m.state == IN_QUOTED) result.unclosedLine = m.quoteLine;
    m.SaveField();
    emit();
  }
  return result;
}

Result Read(InputForm form, char delimiter, std::string_view data, std::size_t chunk) {
  std::size_t pos = 0;
  formatter::DelimitedReader reader(form, delimiter, [&](char* to, std::size_t room) {
    const std::size_t n = std::min({room, chunk, data.size() - pos});
    std::memcpy(to, data.data() + pos, n);
    pos += n;
    return n;
  });
  Result result;
  formatter::DelimitedRecord record;
  while (reader.ReadRecord(record)) {
    FUZZ_CHECK(record.fields >= 1, std::to_string(record.fields));
    FUZZ_CHECK(record.textColumn >= 0 && record.textColumn <= record.fields,
               std::to_string(record.textColumn));
    if (record.textColumn == 0) continue;
    Row row;
    const auto stored = std::min<std::int64_t>(record.fields, formatter::MAX_COLUMNS);
    for (std::int64_t c = 1; c <= stored; ++c) {
      row.cells.push_back(record.cells[static_cast<std::size_t>(c)]);
    }
    // Past column 20 only the count is kept; the model's cells there are cut off below.
    for (std::int64_t c = stored + 1; c <= record.fields; ++c) row.cells.emplace_back("\x7f?");
    result.rows.push_back(std::move(row));
  }
  result.unclosedLine = reader.UnclosedQuoteLine();
  return result;
}

std::string Show(const Result& r) {
  std::string out = "unclosed " + std::to_string(r.unclosedLine) + ":";
  for (const Row& row : r.rows) {
    out += "\n ";
    for (const std::string& cell : row.cells) out += " [" + fuzz::Escaped(cell, 60) + "]";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 3) return 0;
  const InputForm form = bytes[0] % 2 == 0 ? InputForm::CSV : InputForm::TSV;
  const char delimiter = static_cast<char>(bytes[1]);
  const std::size_t chunk = bytes[2] == 0 ? std::size_t{1} << 16 : bytes[2];
  const std::string_view data(reinterpret_cast<const char*>(bytes) + 3, size - 3);

  Result model = form == InputForm::TSV ? ModelTsv(data) : ModelCsv(data, delimiter);
  const Result got = Read(form, delimiter, data, chunk);
  // Cells past column 20 are compared by their count only.
  for (Row& row : model.rows) {
    for (std::size_t c = formatter::MAX_COLUMNS; c < row.cells.size(); ++c) row.cells[c] = "\x7f?";
  }
  if (form == InputForm::TSV) model.unclosedLine = 0;
  FUZZ_CHECK(got.rows == model.rows && got.unclosedLine == model.unclosedLine,
             "data " + fuzz::Escaped(data) + "\nreader " + Show(got) + "\nmodel " + Show(model));
  return 0;
}
