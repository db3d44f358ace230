// The analysis program's dialogue: title, data file, columns and data name,
// then the stages in their fixed order.
#pragma once

#include "analysis/storage.h"

namespace analysis {

// Runs one analysis on the console; returns when the run ends normally.
void run_analysis(Storage& storage);

}  // namespace analysis
