#include "stats/ros.h"

#include "stats/compensated_sum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "stats/large_vector.h"
#include "stats/normal.h"

namespace stats {

namespace {

bool positive_finite(double x) { return x > 0 && x < std::numeric_limits<double>::infinity(); }

// The fit's sums, exact to a few units in the last place at 10^7 terms.
using Sum = CompensatedSum;

// One row per distinct detection limit, preceded by one at the smallest
// detected value when that lies below every limit. The counts are Helsel and
// Cohn's A, B and C; exceedance is the probability of exceeding the row's
// lower bound (Hirsch and Stedinger).
struct LimitRow {
  double lower = 0;           // the limit (or the smallest detected value)
  std::size_t detected = 0;   // A: detected values from lower up to the next row's lower
  std::size_t below = 0;      // B: censored at or below lower, and detected below it
  std::size_t censored = 0;   // C: censored samples at this limit
  double exceedance = 0;
};

std::size_t count_below(std::span<const double> sorted, double x) {
  return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), x) - sorted.begin());
}
std::size_t count_at_or_below(std::span<const double> sorted, double x) {
  return static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), x) - sorted.begin());
}

// Steps 2 and 3: the rows with their counts, then the exceedance
// probabilities from the top row down; a row past the top exceeds nothing.
// Every row has A + B > 0: the bottom row's A counts the smallest detected
// value, a limit's row has B >= C >= 1.
std::vector<LimitRow> limit_rows(std::span<const double> detected, std::span<const double> limits) {
  std::vector<double> lowers(limits.begin(), limits.end());
  lowers.erase(std::unique(lowers.begin(), lowers.end()), lowers.end());
  if (detected.front() < lowers.front()) lowers.insert(lowers.begin(), detected.front());

  std::vector<LimitRow> rows(lowers.size());
  for (std::size_t j = 0; j < rows.size(); ++j) {
    LimitRow& row = rows[j];
    row.lower = lowers[j];
    const std::size_t up_to =
        j + 1 < rows.size() ? count_below(detected, lowers[j + 1]) : detected.size();
    row.detected = up_to - count_below(detected, row.lower);
    row.below = count_at_or_below(limits, row.lower) + count_below(detected, row.lower);
    row.censored = count_at_or_below(limits, row.lower) - count_below(limits, row.lower);
  }
  double above = 0;  // the exceedance of the row above
  for (std::size_t j = rows.size(); j-- > 0;) {
    const auto a = static_cast<double>(rows[j].detected), b = static_cast<double>(rows[j].below);
    rows[j].exceedance = above + (1 - above) * a / (a + b);
    above = rows[j].exceedance;
  }
  return rows;
}

struct Line {
  double slope = 0, intercept = 0;
};

// Step 5: least squares of y on x, about the means (two passes).
Line fit_line(const std::vector<double>& x, const std::vector<double>& y) {
  const auto n = static_cast<double>(x.size());
  Sum sum_x, sum_y;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum_x.add(x[i]);
    sum_y.add(y[i]);
  }
  const double mean_x = sum_x.value() / n, mean_y = sum_y.value() / n;
  Sum sxx, sxy;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double dx = x[i] - mean_x;
    sxx.add(dx * dx);
    sxy.add(dx * (y[i] - mean_y));
  }
  Line line;
  line.slope = sxy.value() / sxx.value();
  line.intercept = mean_y - line.slope * mean_x;
  return line;
}

// Whether ROS applies, from the counts and whether every value and limit
// is a positive finite number.
RosUse use_of(std::size_t detected, std::size_t censored, bool all_positive) {
  if (censored == 0) return RosUse::nothing_censored;
  if (detected < ros_min_detected) return RosUse::too_few_detected;
  // censored / n > 0.8 in integers, so that exactly 80 % still applies
  if (5 * censored > 4 * (detected + censored)) return RosUse::too_many_censored;
  if (!all_positive) return RosUse::not_positive;
  return RosUse::applies;
}

}  // namespace

RosUse ros_use(std::span<const CensoredValue> values) {
  std::size_t censored = 0;
  bool all_positive = true;
  for (const CensoredValue& v : values) {
    censored += v.censored ? 1 : 0;
    all_positive = all_positive && positive_finite(v.value);
  }
  return use_of(values.size() - censored, censored, all_positive);
}

RosUse ros_use(std::span<const double> detected, std::span<const double> limits) {
  const bool all_positive = std::all_of(detected.begin(), detected.end(), positive_finite) &&
                            std::all_of(limits.begin(), limits.end(), positive_finite);
  return use_of(detected.size(), limits.size(), all_positive);
}

std::optional<RosImputation> ros_impute(std::span<const CensoredValue> values) {
  if (!ros_applies(values)) return std::nullopt;
  // Step 1: the detected values and the limits, each ascending.
  std::vector<double> detected, limits;
  for (const CensoredValue& v : values) (v.censored ? limits : detected).push_back(v.value);
  for (std::vector<double>* side : {&detected, &limits})
    if (!std::is_sorted(side->begin(), side->end())) std::sort(side->begin(), side->end());
  return ros_impute_sorted(detected, limits);
}

std::optional<RosImputation> ros_impute_sorted(std::span<const double> detected, std::span<const double> limits) {
  if (ros_use(detected, limits) != RosUse::applies) return std::nullopt;

  const std::vector<LimitRow> rows = limit_rows(detected, limits);

  // Step 4: plotting positions and their normal scores. The detected values
  // of a row share the band between its exceedance and the next row's, in
  // rank order (equal values take successive ranks, which gives the same
  // pairs whichever takes which); the censored samples at a limit share the
  // band below its exceedance. Censored samples above the largest detected
  // value get no position.
  std::vector<double> detected_z, log_detected, censored_z;
  reserve_large(detected_z, detected.size());
  reserve_large(log_detected, detected.size());
  std::size_t next_detected = 0;
  RosImputation result;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const LimitRow& row = rows[j];
    const double band = row.exceedance - (j + 1 < rows.size() ? rows[j + 1].exceedance : 0);
    for (std::size_t rank = 1; rank <= row.detected; ++rank, ++next_detected) {
      const double position =
          (1 - row.exceedance) + band * static_cast<double>(rank) / static_cast<double>(row.detected + 1);
      detected_z.push_back(normal_quantile(position));
      log_detected.push_back(std::log(detected[next_detected]));
    }
    if (row.lower > detected.back()) {
      result.above_every_detected += row.censored;
      continue;
    }
    for (std::size_t rank = 1; rank <= row.censored; ++rank) {
      const double position =
          (1 - row.exceedance) * static_cast<double>(rank) / static_cast<double>(row.censored + 1);
      censored_z.push_back(normal_quantile(position));
    }
  }

  // Steps 5 and 6: the line of log(detected) on their scores, and the values
  // it gives the censored samples' scores.
  const Line line = fit_line(detected_z, log_detected);
  result.imputed.reserve(censored_z.size());
  for (const double z : censored_z) result.imputed.push_back(std::exp(line.slope * z + line.intercept));
  std::sort(result.imputed.begin(), result.imputed.end());
  return result;
}

}  // namespace stats
