// The output writer: every line of the output file passes here, centred on the page
// width, echoed in debug mode, counted on its page; paging holds each row back so that a
// page can break before it, and repeats caption and header section on continued pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace formatter {

struct RunContext;
struct Settings;
struct TableLayout;

/// Header lines kept for repetition.
inline constexpr int MAX_HEADER_LINES = 10;
/// Lines of one row kept while paging.
inline constexpr int MAX_SECTION_LINES = 50;

/// The output counters and saved lines of a run.
struct PageState {
  long long linesOnPage = 0;              ///< lines since the last page end
  long long pagesCompleted = 0;           ///< page ends written
  int tablePageCount = 0;                 ///< StartPage calls since the table began
  std::vector<std::string> headerLines;   ///< saved header section (at most 10)
  int headerCount = 0;                    ///< header lines seen, saved or not
  std::vector<std::string> sectionLines;  ///< saved lines of the current row (at most 50)
  int sectionCount = 0;                   ///< row lines seen, saved or not
};

/// Blanks in front of a centred table line: half the free page width, an exact half going
/// to the even neighbour; none when the table is as wide as the page or wider.
std::size_t CentreMargin(const Settings& settings, const TableLayout& layout);

/// Writes one line (CR LF, or LF with /LF), centred on the page width when `centre`, echoed
/// in debug mode.  Under /UTF8 the line is given as the output writes it.
void WriteOutputLine(RunContext& ctx, std::string_view line, bool centre);
/// Writes a table line at once, or saves it when paging.
void EmitTableLine(RunContext& ctx, std::string_view line);
/// Writes the saved header lines, centred.
void ReplayHeaderLines(RunContext& ctx);
/// Writes the saved lines of the current row, centred.
void ReplaySectionLines(RunContext& ctx);
/// Opens a table's first page or a continued page (page end, caption, header section).
void StartPage(RunContext& ctx);
/// Writes a line outside the table logic (under /UTF8 converted as the output writes it);
/// breaks the page when it is full.
void WritePassThroughLine(RunContext& ctx, std::string_view line);
/// Resets the per-table page state at a table start.
void StartTableState(RunContext& ctx);
/// Resets the per-row saved lines at a row start.
void StartSectionState(RunContext& ctx);

}  // namespace formatter
