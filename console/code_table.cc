// Placeholder until the console helper's implementation lands.
#include "console/code_table.h"

#include "common/early_end.h"

namespace console {

void ShowCodeTable(common::Console&, common::Keyboard&) { common::EndRun(255); }

}  // namespace console
