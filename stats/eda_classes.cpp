#include "stats/eda_classes.h"

#include <cmath>

namespace stats {

namespace {

constexpr double inner_reach = 1.5;
constexpr double outer_reach = 3.0;

}  // namespace

double EdaCuts::value(int k) const {
  if (k == 4) return fence;
  return log10 ? from_log10(at[k]) : at[k];
}

EdaCuts eda_cuts(const Hinges& hinges, bool log10) {
  const double q1 = hinges.lower, q3 = hinges.upper, hw = q3 - q1;
  EdaCuts cuts;
  cuts.log10 = log10;
  // The fifth is written as the fence's own formula, so that both round alike.
  cuts.at = {q1 - outer_reach * hw, q1 - inner_reach * hw, q1, q3, q3 + inner_reach * hw, q3 + outer_reach * hw};
  cuts.fence = log10 ? from_log10(cuts.at[4]) : cuts.at[4];
  return cuts;
}

int eda_class(const EdaCuts& cuts, double value) {
  if (std::isnan(value)) return 0;
  // The other cuts are compared on their own scale: 10^log10(198) is not
  // 198, and a value on a hinge must stay in the lower class.
  const double u = cuts.log10 ? std::log10(value) : value;
  const bool above_fence = value > cuts.fence;
  if (cuts.flat()) return above_fence ? 7 : u < cuts.at[2] ? 1 : 4;
  int k = 1;
  for (int cut = 0; cut < 6; ++cut) k += cut == 4 ? above_fence : u > cuts.at[cut];
  return k;
}

}  // namespace stats
