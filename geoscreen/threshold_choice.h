// The one threshold that makes a sample of a column anomalous, for the map
// and the GIS layer: the boxplot fence on the logarithms for a column whose
// values are all positive (skewed geochemical values are judged on their
// logarithms), else the fence on the values.
#pragma once

#include "geoscreen/column_analysis.h"

namespace geoscreen {

// Every analysed value is above zero, so the logarithms can be taken.
inline bool all_values_positive(const ColumnAnalysis& analysis) {
  return !analysis.sorted_values.empty() && analysis.sorted_values.front() > 0;
}

inline Threshold chosen_threshold_method(const ColumnAnalysis& analysis) {
  return all_values_positive(analysis) ? Threshold::tukey_upper_log : Threshold::tukey_upper;
}

// A sample is anomalous when its value is strictly above this.
inline double chosen_threshold(const ColumnAnalysis& analysis) {
  return analysis.threshold(chosen_threshold_method(analysis));
}

}  // namespace geoscreen
