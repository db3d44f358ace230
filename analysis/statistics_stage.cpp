// The statistics stage. Its one statement that can fail, the message of
// the too-few check, reports as statement 10 of the program unit "STATSTG".
#include <string_view>

#include "analysis/stages.h"
#include "analysis/units.h"
#include "stats/stats.h"
#include "textio/records.h"

namespace analysis {

void statistics_stage(Storage& s) {
  // Steps 1 and 2 work on the values in the order they were read: the
  // summary statistics and the estimates come before the sort.
  stats::XSTAT(s.obs_values, s.summary_stats, s.n_obs);
  stats::GASP(s.mixture_estimates, s.summary_stats, s.mixture_flag);
  // Step 3: from here on values and station identifications are sorted.
  stats::SORTAG(s.obs_values, s.station_ids, s.n_obs);
  stats::CDF(s.distinct_values, s.edf_values, s.n_distinct, s.obs_values, s.n_obs);
  // Step 5: a single distinct value has no gap to measure. This check
  // neither beeps nor clears the screen.
  if (s.n_distinct < 2) {
    textio::write_layout(
        console_unit, "(A14,' has only ',I1,' distinct value(s). Too few. Fatal Error. WQX.')",
        {std::string_view(s.file_name, sizeof s.file_name), s.n_distinct},
        {"STATSTG", 10});  // 10: too-few-distinct-values message
    textio::end_program(textio::Ending::DataTooFew);
  }
  stats::CDFGAP(s.gap_sizes, s.gap_significance, s.gap_midpoints, s.distinct_values,
                s.edf_values, s.n_distinct, s.n_obs);
}

}  // namespace analysis
