// The plot stage: the last stage of a run, after the results stage.
#pragma once

#include "analysis/storage.h"

namespace analysis {

// Asks whether plots are wanted and draws the plot pages on yes.
// Returns to the driver or ends the program when the data are too few.
void plot_stage(Storage& storage);

}  // namespace analysis
