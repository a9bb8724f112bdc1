// Pieces the table-drawing fuzz targets share: one scratch cell store for the whole run and
// the border styles with their default rules.
#pragma once

#include "common/cell_store.h"
#include "common/test_dir.h"

namespace fuzz {

/// The cell store of the run, created once in a folder of its own.
inline common::CellStore& SharedStore() {
  static common::TestDir dir;
  static common::CellStore store;
  static const bool created = (store.Create(dir.Path()), true);
  (void)created;
  return store;
}

/// A border style, its first border-set position and its default rule.
struct Border {
  const char* name;
  int setStart;
  const char* defaultRule;
};

/// Every border style; the first three (D, S, T) draw all their lines.
inline constexpr Border BORDERS[] = {{"D", 11, "\xC4"},  {"S", 6, "\xC4"},  {"T", 1, "-"},
                                     {"DV", 11, "\xC4"}, {"SV", 6, "\xC4"}, {"TV", 1, "-"},
                                     {"B", 16, " "},     {"N", 16, ""}};

}  // namespace fuzz
