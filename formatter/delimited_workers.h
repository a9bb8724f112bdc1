// The records of a large /TSV or /CSV file scanned on worker threads: each worker reads
// the records from the first line start of its piece of the file, and a piece is taken
// only when it begins where the records before it end, so that the cells stored are those
// of the scan in order.
#pragma once

#include <cstdint>

#include "common/cell_store.h"
#include "common/files.h"

namespace formatter {

struct RunContext;

/// Where the delimited scan goes on after the records scanned on workers.
struct DelimitedScanStart {
  std::uint64_t offset = 0;  ///< the input's byte offset of the next record
  std::uint64_t line = 1;    ///< the line it begins on
};

/// Scans the records of a large regular /TSV or /CSV file on worker threads into `store`,
/// up to the end or to the first piece that must be read in order (records that do not
/// begin at a line start, a quote left open, too many columns, very long records); returns
/// where the scan goes on.  Scans nothing (offset 0) when the run does not qualify.
DelimitedScanStart ScanDelimitedOnWorkers(RunContext& ctx, const common::InputFile& input,
                                          common::CellStore& store);

}  // namespace formatter
