// The line scan of a large file handed over to worker threads where it can be: runs of
// column-count lines (see column_count.h), and the rows of tables in markup: once the line
// scan stands between rows at a line that begins with a row tag, the file from there on is
// cut into pieces before such lines, each scanned by a worker and its cells stored in
// order.  The first piece that must be scanned in order hands the scan back; it is handed
// over again a few pieces later.
#pragma once

#include "common/cell_store.h"
#include "common/files.h"
#include "formatter/cell_stream.h"

namespace formatter {

struct RunContext;

/// Scans every line left in `input` with `scan`; in a large regular file, column-count
/// lines and the rows of tables in markup on worker threads.
void ScanLinesOnWorkers(RunContext& ctx, common::InputFile& input, common::CellStore& store,
                        LineScan& scan);

}  // namespace formatter
