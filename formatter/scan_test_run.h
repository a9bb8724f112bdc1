// Test support only: a whole scan of a file to a file, in-process, the scratch store in a
// private TMPDIR, its outcome (status, console text, output file) given as one text.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/byte_sink.h"
#include "common/console.h"
#include "common/early_end.h"
#include "common/files.h"
#include "common/keyboard.h"
#include "common/test_dir.h"
#include "formatter/cell_stream.h"
#include "formatter/run_context.h"

namespace formatter {

/// A whole scan of in.txt to out.tab (page width `width`); the input's size threshold at
/// 0, so that workers scan any file when threads are given.
struct ScanFileRun {
  explicit ScanFileRun(int width = 5) : ctx(console, keys) {
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) oldTmp = old;
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    ctx.settings.inputFile = work.Join("in.txt");
    ctx.settings.outputFile = work.Join("out.tab");
    ctx.settings.width = width;
    ctx.settings.pageWidth = width;
    ctx.settings.rule = "-";
    ctx.workerTuning.minScanSize = 0;
  }
  ~ScanFileRun() {
    if (oldTmp)
      ::setenv("TMPDIR", oldTmp->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  /// Scans: 0, or the status the run ended with (its line in `message`).
  int Run() {
    try {
      ScanInput(ctx);
    } catch (const common::RunEnd& end) {
      message = end.message;
      return end.status;
    }
    return 0;
  }
  /// The exit status, the console text and the output file of the scan of `input`.
  std::string Outcome(const std::string& input) {
    work.WriteFile("in.txt", input);
    const int status = Run();
    return std::to_string(status) + "\n" + consoleText.text + message + "\n" +
           (status == 0 ? common::ReadWholeFile(work.Join("out.tab")) : "");
  }
  /// Writes `text` to in.txt and runs `scan(ctx, input, store)` on it, the input file and a
  /// fresh store given; returns what `scan` returns, the store's record count in `records`.
  template <class PieceScan>
  auto ScanOpened(const std::string& text, PieceScan&& scan, std::uint64_t& records) {
    work.WriteFile("in.txt", text);
    common::InputFile input;
    input.Open(work.Join("in.txt"), "in.txt");
    common::CellStore store;
    store.Create(tmp.Path());
    auto result = scan(ctx, input, store);
    records = store.Count();
    return result;
  }
  /// True when the scratch folder is empty (no store left behind).
  bool TmpEmpty() const { return std::filesystem::is_empty(tmp.Path()); }

  common::TestDir work;               ///< holds in.txt and out.tab
  common::TestDir tmp;                ///< TMPDIR during the run
  std::optional<std::string> oldTmp;  ///< TMPDIR before
  common::StringSink consoleText;     ///< what the console printed
  common::Console console{consoleText, common::ConsoleMode{}};
  common::NoKeyboard keys;
  RunContext ctx;       ///< settings and tuning to set before the run
  std::string message;  ///< the line of a failed run
};

/// The outcomes of the scan of `input` in order on one thread (first) and on three workers
/// in pieces of `piece` bytes (second), `setup(ctx)` applied before each.
template <class Setup>
std::pair<std::string, std::string> OutcomesInOrderAndOnWorkers(const std::string& input,
                                                                std::size_t piece, Setup&& setup) {
  std::string outcomes[2];
  for (const int threads : {0, 3}) {
    ScanFileRun run(60);
    setup(run.ctx);
    run.ctx.workerTuning.threads = threads;
    run.ctx.workerTuning.scanPieceSize = piece;
    outcomes[threads == 0 ? 0 : 1] = run.Outcome(input);
  }
  return {outcomes[0], outcomes[1]};
}

}  // namespace formatter
