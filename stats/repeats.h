// A repeat test that survives rounding: a distinct value is a spike when
// its count stands out from the counts of its neighbours, not merely from
// what a continuous distribution would give.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace stats {

// For each distinct value (counts in ascending order of value): the median
// of the counts of up to 5 distinct values on each side (fewer at the
// ends), the value itself left out; the mean of the middle two for an even
// number. A single distinct value has no neighbours: its expectation is NaN.
std::vector<double> expected_counts(std::span<const std::int32_t> counts);

// P(K >= count) for K ~ Poisson(expected): scipy.stats.poisson.sf(count - 1,
// expected), with its digits when it is tiny. count <= 0 gives 1; an
// expected count that is negative or not a number gives NaN.
double poisson_upper_tail(std::int64_t count, double expected);

// Whether a distinct value is a flagged repeat: its step level is at least
// 1 - alpha, its count at least twice the expected count, and its spike
// probability below alpha / distinct_values (Bonferroni). An expected count
// or probability that is not a number flags nothing.
bool is_flagged_repeat(double level, std::int64_t count, double expected, double spike_p, double alpha,
                       std::int64_t distinct_values);

}  // namespace stats
