#include "analysis/plots.h"

namespace analysis {

// Stands in until the plot pages are drawn: the run then ends after the
// results stage.
void plot_stage(Storage&) {}

}  // namespace analysis
