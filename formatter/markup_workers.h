// The rows of a large table in markup scanned on worker threads: once the line scan stands
// between rows at a line that begins with a row tag, the file from there on is cut into
// pieces before such lines, each scanned by a worker and its cells stored in order; the
// first piece that holds more than rows goes back to the line scan.
#pragma once

#include "common/cell_store.h"
#include "common/files.h"
#include "formatter/cell_stream.h"

namespace formatter {

struct RunContext;

/// Scans every line left in `input` with `scan`; in a large regular file, the rows of
/// tables in markup on worker threads.
void ScanLinesWithRowWorkers(RunContext& ctx, common::InputFile& input, common::CellStore& store,
                             LineScan& scan);

}  // namespace formatter
