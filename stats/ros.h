// Robust regression on order statistics (ROS) for a column with values below
// detection: Helsel and Cohn's method with the plotting positions of Hirsch
// and Stedinger for several detection limits in one column. The logarithms
// of the detected values are fitted by a line on the normal scores of their
// plotting positions; each censored sample is given the value of that line at
// its own plotting position. The rules, the ties and the limits above
// detected values are those of statsmodels' impute_ros with its defaults,
// except that ROS needs 3 detected values rather than 2.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace stats {

// One sample of a censored column: its value, or its detection limit when censored.
struct CensoredValue {
  double value = 0;
  bool censored = false;
};

// Whether ROS applies to a column, and if not, why; the first reason that
// holds is given.
enum class RosUse {
  applies,
  nothing_censored,   // no censored sample: the values stand as they are
  too_few_detected,   // fewer than ros_min_detected detected values (also when all are censored)
  too_many_censored,  // more than 80 % of the samples censored
  not_positive,       // a value or limit that is not a positive finite number (the fit is on logarithms)
};

inline constexpr std::size_t ros_min_detected = 3;

RosUse ros_use(std::span<const CensoredValue> values);
// The same from the detected values and the censored samples' limits.
RosUse ros_use(std::span<const double> detected, std::span<const double> limits);
inline bool ros_applies(std::span<const CensoredValue> values) { return ros_use(values) == RosUse::applies; }

struct RosImputation {
  // The values given to the censored samples, ascending: which censored
  // sample has which of them cannot be known. A column's statistics are
  // those of its detected values together with these. The line can give a
  // value above the limit of the sample it stands for.
  std::vector<double> imputed;
  // Censored samples whose limit lies above every detected value: the fit
  // says nothing about them, so they get no value and stay out of the
  // statistics (imputed.size() + above_every_detected = censored samples).
  std::size_t above_every_detected = 0;
};

// ROS of the column in any order; nothing when ros_applies is false.
std::optional<RosImputation> ros_impute(std::span<const CensoredValue> values);
// The same from the detected values and the limits, each ascending (a
// long column sorted already, without a copy of it).
std::optional<RosImputation> ros_impute_sorted(std::span<const double> detected, std::span<const double> limits);

}  // namespace stats
