// Checks what the formatter writes, line by line, against the state in force when each line
// is written: a table line is exactly as long as the table plus its centring, with borders
// and boundaries where the layout puts them; every other line is a caption line, a page-end
// line or text passed through from the input line being processed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/byte_sink.h"
#include "common/files.h"
#include "formatter/run_context.h"

namespace fuzz {

/// What an output line was found to be.
enum class LineKind { PASSED_THROUGH, BLANK, PAGE_EJECT, CAPTION, TABLE_BORDER, TABLE_TEXT };

/// One output line as the checker classified it.
struct CheckedLine {
  LineKind kind = LineKind::BLANK;
  int border = 0;                      ///< the BorderLineKind of a TABLE_BORDER line
  std::vector<std::string> cellAreas;  ///< column text areas of a TABLE_TEXT line (if kept)
  bool empty = false;                  ///< the line has no bytes
  bool eject = false;                  ///< the line is the single form feed
  long long pagesCompleted = 0;        ///< the run's page-end count when the line was written
  long long linesOnPage = 0;           ///< the run's line count of the page before the line
};

/// Checks the page structure of a run with paging on: the run's line count matches the lines
/// written, every page end is an empty line and (with /EJECT) a form feed, and comes when the
/// page holds at least `pageLength` lines and at most one block of lines more; the run's
/// page-end count is the number of page ends written.
void CheckPages(const formatter::RunContext& ctx, const std::vector<CheckedLine>& lines);

/// Thrown by CheckingSink when the output outgrows its budget; the run is cut short there.
struct OutputBudgetExceeded {};

/// The output of a formatter run under test: checks every line when its CR LF arrives.
class CheckingSink : public common::ByteSink {
 public:
  /// Checks against `ctx`; stops the run after `budget` bytes; keeps the column text areas
  /// of table text lines when `keepAreas`.
  CheckingSink(const formatter::RunContext& ctx, std::size_t budget, bool keepAreas);

  void Write(std::string_view bytes) override;

  /// The input line being processed; nullopt after the last one.
  void SetCurrentInputLine(std::optional<std::string> line) { inputLine_ = std::move(line); }
  /// Every line completed so far, classified.
  const std::vector<CheckedLine>& Lines() const { return lines_; }

 private:
  void FinishLine();
  bool IsCaptionLine(const std::string& line);
  void CheckTableLine(const std::string& line, CheckedLine& checked);
  void RefreshLayout();
  std::string Describe(const std::string& line) const;

  const formatter::RunContext& ctx_;
  std::size_t budget_;
  bool keepAreas_;
  std::size_t written_ = 0;
  std::string pending_;
  std::optional<std::string> inputLine_;
  std::vector<CheckedLine> lines_;

  // The expected caption lines of the caption last seen.
  std::string captionKey_;
  std::unordered_set<std::string> captionLines_;

  // What the layout last seen draws.
  std::string template_;
  int borderSetStart_ = -1;
  int buffer_ = -1;
  std::vector<int> widths_;
  std::vector<std::string> borders_;                        // index: BorderLineKind
  std::vector<std::pair<std::size_t, std::size_t>> areas_;  // text area start, width per column
};

/// A line source that tells the sink which input line is being processed.
class TrackingLineSource : public common::LineSource {
 public:
  TrackingLineSource(std::string text, CheckingSink& sink)
      : source_(std::move(text)), sink_(sink) {}
  bool ReadLine(std::string& line) override;

 private:
  common::StringLineSource source_;
  CheckingSink& sink_;
};

}  // namespace fuzz
