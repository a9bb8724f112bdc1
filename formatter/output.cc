#include "formatter/output.h"

#include <algorithm>

#include "common/byte_sink.h"
#include "common/strings.h"
#include "common/text_width.h"
#include "formatter/cell_format.h"
#include "formatter/rows.h"
#include "formatter/run_context.h"

namespace formatter {
namespace {

// Columns of the console line that the debug echo shows.
constexpr size_t kEchoWidth = 80;
// The line that ejects a page: a form feed alone.
constexpr std::string_view kPageEject = "\f";
// Blanks written in front of centred lines, a piece at a time.
constexpr std::string_view kBlanks =
    "                                                                ";

void WriteBlanks(common::ByteSink& sink, size_t count) {
  while (count > 0) {
    const size_t piece = std::min(count, kBlanks.size());
    sink.Write(kBlanks.substr(0, piece));
    count -= piece;
  }
}

common::TextMode ModeOf(const RunContext& ctx) {
  return ctx.settings.utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES;
}

void EchoLine(RunContext& ctx, size_t margin, std::string_view line) {
  ctx.console.SetColors(15, 0);
  if (line == kPageEject) {
    ctx.console.Print("(page eject)");
  } else {
    std::string shown(std::min(margin, kEchoWidth), ' ');
    // The screen's columns: whole characters only.
    const common::TextFit fit = common::FitWidth(line, kEchoWidth - shown.size(), ModeOf(ctx));
    shown.append(line.substr(0, fit.size));
    ctx.console.PrintData(shown);
  }
  ctx.console.ResetColors();
  ctx.console.EndLine();
}

// The empty line and, with eject on, the form-feed line that end a page.
void WritePageEnd(RunContext& ctx) {
  WriteOutputLine(ctx, {}, false);
  if (ctx.settings.eject) WriteOutputLine(ctx, kPageEject, false);
  ++ctx.page.pagesCompleted;
  ctx.page.linesOnPage = 0;
}

// The caption wrapped and centred on the page width, then an empty line.  A continued
// page marks it with one " (cont)"; the setting itself is left as the input gave it.
void WriteCaption(RunContext& ctx) {
  std::string caption = ctx.settings.caption;
  if (ctx.page.tablePageCount > 1) caption += " (cont)";
  std::string_view rest = caption;
  while (!rest.empty()) {
    size_t before = rest.size();
    std::string line = NextCellLine(rest, ctx.settings.pageWidth, ALIGN_CENTER, ALIGN_CENTER,
                                    ctx.settings.rule, ModeOf(ctx));
    WriteOutputLine(ctx, line, false);
    if (rest.size() == before) break;  // no progress: never loop on a bad width
  }
  WriteOutputLine(ctx, {}, false);
}

}  // namespace

size_t CentreMargin(const Settings& settings, const TableLayout& layout) {
  long long free = static_cast<long long>(settings.pageWidth) - layout.tableWidth;
  if (free <= 0) return 0;
  return static_cast<size_t>(common::RoundHalfEven(static_cast<double>(free) / 2.0));
}

void WriteOutputLine(RunContext& ctx, std::string_view line, bool centre) {
  size_t margin = 0;
  if (centre && ctx.layout.tableWidth != ctx.settings.pageWidth)
    margin = CentreMargin(ctx.settings, ctx.layout);
  if (ctx.output != nullptr) {
    if (margin > 0) WriteBlanks(*ctx.output, margin);
    if (ctx.settings.lineFeedOnly) {
      ctx.output->Write(line);
      ctx.output->Write("\n");
    } else {
      common::WriteCrLfLine(*ctx.output, line);
    }
  }
  if (ctx.settings.debug) EchoLine(ctx, margin, line);
  ++ctx.page.linesOnPage;
}

void EmitTableLine(RunContext& ctx, std::string_view line) {
  PageState& page = ctx.page;
  if (ctx.settings.pageLength <= 0) {
    WriteOutputLine(ctx, line, true);
    return;
  }
  if (ctx.row.headerRow) {
    if (page.headerCount == MAX_HEADER_LINES) {
      ctx.console.PrintLine(
          "Too many lines in header section...  Ignoring subsequent lines.  Try /PAGE=0.");
    }
    if (page.headerCount >= MAX_HEADER_LINES) {
      page.headerCount = MAX_HEADER_LINES + 1;  // dropped: neither saved, written nor repeated
      return;
    }
    ++page.headerCount;
    page.headerLines.emplace_back(line);
  } else {
    if (page.sectionCount == MAX_SECTION_LINES) {
      ctx.console.PrintLine(
          "Too many lines in this section of cells...  Ignoring lines.  Try /PAGE=0.");
    }
    if (page.sectionCount >= MAX_SECTION_LINES) {
      page.sectionCount = MAX_SECTION_LINES + 1;  // counted as over; stays bounded
      return;
    }
  }
  ++page.sectionCount;
  page.sectionLines.emplace_back(line);
}

void ReplayHeaderLines(RunContext& ctx) {
  for (const std::string& line : ctx.page.headerLines) WriteOutputLine(ctx, line, true);
}

void ReplaySectionLines(RunContext& ctx) {
  for (const std::string& line : ctx.page.sectionLines) WriteOutputLine(ctx, line, true);
}

void StartPage(RunContext& ctx) {
  ++ctx.page.tablePageCount;
  if (ctx.settings.pageLength > 0 && ctx.page.linesOnPage >= ctx.settings.pageLength) {
    WritePageEnd(ctx);
  }
  if (!ctx.settings.caption.empty()) WriteCaption(ctx);
  if (ctx.page.tablePageCount == 1) {
    EmitTableLine(ctx, BorderLine(ctx.layout, ctx.settings.borderSetStart, LINE_TOP, ModeOf(ctx)));
  } else {
    ReplayHeaderLines(ctx);
  }
}

void WritePassThroughLine(RunContext& ctx, std::string_view line) {
  if (ctx.settings.utf8 && !common::IsPlainUtf8Output(line)) {
    WriteOutputLine(ctx, common::Utf8Output(line, true), false);
  } else {
    WriteOutputLine(ctx, line, false);
  }
  // Only the page end: pass-through text is not part of a table, so no caption or header.
  if (ctx.settings.pageLength > 0 && ctx.page.linesOnPage > ctx.settings.pageLength) {
    WritePageEnd(ctx);
  }
}

void StartTableState(RunContext& ctx) {
  ctx.page.tablePageCount = 0;
  ctx.page.headerLines.clear();
  ctx.page.headerCount = 0;
}

void StartSectionState(RunContext& ctx) {
  ctx.page.sectionLines.clear();
  ctx.page.sectionCount = 0;
}

}  // namespace formatter
