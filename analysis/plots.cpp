#include "analysis/plots.h"

#include <string_view>

#include "plotting/plot_stage.h"
#include "textio/records.h"

namespace analysis {

// The plot stage works on the driver's storage; the confidence band reuses
// obs_values and gap_sizes, which nothing reads once the results are out.
void plot_stage(Storage& storage) {
  const plotting::PlotStageInput input{
      .distribution = {.distinct_values = storage.distinct_values,
                       .edf_values = storage.edf_values,
                       .n_distinct = storage.n_distinct,
                       .n_obs = storage.n_obs,
                       .gap_midpoints = storage.gap_midpoints,
                       .gap_significance = storage.gap_significance,
                       .mixture_estimates = storage.mixture_estimates,
                       .data_name = std::string_view(storage.data_name, sizeof storage.data_name),
                       .data_name_length = storage.data_name_length,
                       .band_low = storage.obs_values,
                       .band_high = storage.gap_sizes},
      .summary_stats = storage.summary_stats,
      .mixture_flag = storage.mixture_flag,
      .answer = storage.answer,
  };
  if (!plotting::plot_stage(input)) textio::end_program(textio::Ending::DataTooFew);
}

}  // namespace analysis
