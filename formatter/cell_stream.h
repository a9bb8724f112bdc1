// The input scanner: reads the input once and turns it into tables, in column-count mode
// (a cell per line) or markup mode (HTML-like tags), writing CellRecords into the store
// and handing each complete table to the layout.
#pragma once

#include <string>
#include <string_view>

#include "common/cell_store.h"
#include "common/files.h"
#include "formatter/column_count.h"

namespace formatter {

struct RunContext;

/// Scans ctx.settings.inputFile into ctx.settings.outputFile: opens the input, creates the
/// store and then the output, processes every line, closes everything.
void ScanInput(RunContext& ctx);

/// The scan on given sources (tests): lines from `input`, cells into `store`, lines to
/// ctx.output, which the caller has set.  `start` tells where in the input `input` begins
/// and the column of the last cell stored before it.
void ScanLines(RunContext& ctx, common::LineSource& input, common::CellStore& store,
               const LineScanStart& start = {});

}  // namespace formatter
