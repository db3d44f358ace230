// The plot stage, the last stage of an analysis: asks whether plots are
// wanted and draws the pages through the pen library on the printer.
#pragma once

#include <cstdint>

#include "plotting/pages.h"

namespace plotting {

// What the stage reads of the analysis, and the parts it may overwrite.
struct PlotStageInput {
  DistributionData distribution;
  const float* summary_stats;  // five; the contamination index is the fifth
  std::int16_t mixture_flag;   // 0 when the mixture estimates are valid
  char& answer;                // the last yes/no answer, upper-cased
};

// On yes draws pages 1, 2 (valid estimates and asked for) and 3; with too
// few positive values writes the fatal message instead and returns false.
// The library is opened and closed once on every path past the first
// question. Returns; the caller ends the program.
bool plot_stage(const PlotStageInput& input);

}  // namespace plotting
