// Fuzz target for the /HTML reader and the span renderer: any bytes as a document, a border
// style drawn from the data.  Every line of a drawn table has the table's width, and with
// each cell's text replaced by a token of its own every token is drawn exactly once.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/byte_sink.h"
#include "common/cell_store.h"
#include "common/console.h"
#include "common/early_end.h"
#include "common/keyboard.h"
#include "common/test_dir.h"
#include "common/text_width.h"
#include "formatter/html_reader.h"
#include "formatter/run_context.h"
#include "formatter/settings.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_tables.h"

namespace {

using fuzz::Border;

// The table drawn alone, without caption.
std::string Draw(formatter::RunContext& ctx, formatter::SpanGrid grid) {
  common::StringSink sink;
  ctx.output = &sink;
  ctx.settings.caption.clear();
  formatter::RenderGrid(ctx, fuzz::SharedStore(), grid);
  ctx.output = nullptr;
  return sink.text;
}

// Every line of `drawn` has one display width (in UTF-8 a box-drawing character is three
// bytes and one column).
void CheckWidths(const std::string& drawn, const std::string& document, common::TextMode mode) {
  std::size_t width = std::string::npos;
  for (std::size_t p = 0; p < drawn.size();) {
    const std::size_t end = drawn.find("\r\n", p);
    FUZZ_CHECK(end != std::string::npos, "a line without its end");
    const std::size_t lineWidth =
        common::TextWidth(std::string_view(drawn).substr(p, end - p), mode);
    if (width == std::string::npos) width = lineWidth;
    FUZZ_CHECK(lineWidth == width, "lines of different widths in\n" + fuzz::Escaped(drawn, 4000) +
                                       "\nfrom " + fuzz::Escaped(document));
    p = end + 2;
  }
}

std::string Token(std::size_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "<%06zu>", i);
  return text;
}

std::size_t Occurrences(std::string_view text, std::string_view token) {
  std::size_t count = 0;
  for (std::size_t p = text.find(token); p != std::string_view::npos; p = text.find(token, p + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const Border& border = fuzz::BORDERS[in.ConsumeIntegralInRange(0, 7)];
  const int width = in.ConsumeIntegralInRange(1, 120);
  const int buffer = in.ConsumeIntegralInRange(0, 2);
  // UTF-8 texts are measured in bytes until widths count display columns, so their lines
  // are only checked through the tokens.
  const bool utf8 = in.ConsumeBool();
  const std::string document = in.ConsumeRemainingBytesAsString();

  common::StringSink consoleText;
  common::Console console(consoleText, common::ConsoleMode{});
  common::NoKeyboard keyboard;
  formatter::RunContext ctx(console, keyboard);
  formatter::Settings& s = ctx.settings;
  s.border = border.name;
  s.borderSetStart = border.setStart;
  s.rule = border.defaultRule;
  s.buffer = buffer;
  s.utf8 = utf8;
  try {
    formatter::ReadHtmlTables(ctx, document, [&](formatter::HtmlTable& table) {
      const formatter::SpanGrid& grid = table.grid;
      FUZZ_CHECK(grid.columns >= 1 && grid.columns <= formatter::MAX_COLUMNS, "column count");
      FUZZ_CHECK(grid.headerRows >= 1 && grid.headerRows <= grid.rows, "header rows");
      for (const formatter::SpanCell& cell : grid.cells) {
        FUZZ_CHECK(cell.row >= 0 && cell.rowSpan >= 1 && cell.row + cell.rowSpan <= grid.rows &&
                       cell.column >= 1 && cell.colSpan >= 1 &&
                       cell.column + cell.colSpan - 1 <= grid.columns,
                   "a cell outside the grid");
      }
      s.width = width;
      s.pageWidth = width;
      const std::string drawnText = Draw(ctx, grid);
      if (!utf8) CheckWidths(drawnText, document, common::TextMode::BYTES);

      formatter::SpanGrid tokens = grid;
      for (std::size_t i = 0; i < tokens.cells.size(); ++i) tokens.cells[i].text = Token(i);
      s.width = 1000;
      s.pageWidth = 1000;
      const std::string drawn = Draw(ctx, tokens);
      CheckWidths(drawn, document, utf8 ? common::TextMode::UTF8 : common::TextMode::BYTES);
      for (std::size_t i = 0; i < tokens.cells.size(); ++i) {
        FUZZ_CHECK(Occurrences(drawn, Token(i)) == 1,
                   "cell " + std::to_string(i) + " not drawn once in\n" +
                       fuzz::Escaped(drawn, 4000) + "\nfrom " + fuzz::Escaped(document));
      }
    });
  } catch (const common::RunEnd& end) {
    FUZZ_CHECK(end.status == formatter::EXIT_USAGE, "status " + std::to_string(end.status));
  }
  return 0;
}
