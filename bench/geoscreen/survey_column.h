// A column like the screening benchmark's tables, for the geoscreen
// benchmarks: a lognormal background with anomalies in about 4% of the
// rows, three significant digits so values repeat, 0.3% missing, values
// under the 2% quantile written "<DL".
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "geoscreen/table.h"

namespace bench_geoscreen {

inline float three_digits(float x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", x);
  return std::strtof(text, nullptr);
}

inline geoscreen::NumericColumn survey_column(std::size_t rows) {
  std::mt19937_64 random(20261224);
  std::lognormal_distribution<float> background(std::log(30.0f), 0.6f);
  std::exponential_distribution<float> anomaly(1 / 90.0f);
  std::uniform_real_distribution<float> uniform(0, 1);
  geoscreen::NumericColumn column;
  column.name = "E01";
  column.values.resize(rows);
  column.kinds.assign(rows, geoscreen::FieldKind::number);
  for (double& v : column.values) {
    float x = background(random);
    if (uniform(random) < 0.04f) x += anomaly(random);
    v = three_digits(x);
  }
  std::vector<double> sorted(column.values.begin(), column.values.end());
  std::nth_element(sorted.begin(), sorted.begin() + rows / 50, sorted.end());
  const float limit = sorted[rows / 50];
  for (std::size_t r = 0; r < rows; ++r) {
    if (uniform(random) < 0.003f) {
      column.kinds[r] = geoscreen::FieldKind::missing;
      column.values[r] = NAN;
    } else if (column.values[r] < limit) {
      column.kinds[r] = geoscreen::FieldKind::below_detection;
      column.values[r] = limit / 2;
    }
  }
  return column;
}

}  // namespace bench_geoscreen
