#include "plotting/pages.h"

#include <algorithm>
#include <cmath>

#include "plotting/pen.h"
#include "stats/stats.h"

// Every formula is evaluated in long double and rounded to float where its
// result is stored.
using Real = long double;

namespace plotting {

namespace {

constexpr std::string_view empirical_title = "Empirical Distribution";
constexpr std::string_view estimated_title = "Estimated Distribution - -  ";
constexpr std::string_view transformation_title = "Normalizing Transformation";
constexpr std::string_view band_legend = ". . 90% Confidence Interval about Empirical Distribution(+)";

// Band limits stay inside (0, 1), so no limit is infinite on the scale.
constexpr float band_floor = 0.0001f;
constexpr float band_ceiling = 0.9999f;

std::int16_t length_of(std::string_view text) { return static_cast<std::int16_t>(text.size()); }

// Each page after the first starts on a fresh sheet at the plot origin.
void start_new_page() {
  PLOT(0, 0, -999);
  PLOT(origin_x, origin_y, -3);
}

// The frame of both distribution pages, scaled into plot_x and plot_y.
std::int16_t draw_distribution_axes(const DistributionData& data, PlotPoints& points,
                                    std::string_view title) {
  std::int16_t status = 0;
  AXES(points.value_axis_kind, x_length, y_length, text_height, data.data_name,
       data.data_name_length, title, length_of(title), points.plot_x, points.plot_y,
       points.n_plot, points.p_low, p_step, status);
  return status;
}

// A plus sign at each point, without connecting lines.
void draw_points(const PlotPoints& points) {
  if (points.value_axis_kind == logarithmic_axis) {
    LGLIN(points.plot_x, points.plot_y, points.n_plot, 1, -1, 3, -1);
  } else {
    LINE(points.plot_x, points.plot_y, points.n_plot, 1, -1, 3);
  }
}

// Inches from the origin of a value on the distribution pages' value axis.
float x_inches(const PlotPoints& points, float v) {
  const std::int16_t n = points.n_plot;
  return value_inches(points.value_axis_kind, v, points.plot_x[n], points.plot_x[n + 1]);
}

// Inches above the origin of a normal score on the probability axis.
float y_inches(const PlotPoints& points, float z) {
  const std::int16_t n = points.n_plot;
  return linear_inches(z, points.plot_y[n], points.plot_y[n + 1]);
}

// A vertical line at each gap's midpoint up to its significance level,
// kept within the probability axis.
void draw_gap_lines(const DistributionData& data, const PlotPoints& points) {
  const float p_high = static_cast<float>(1 - static_cast<Real>(points.p_low));
  for (std::int16_t j = 0; j < points.n_plot - 1; ++j) {
    const float x = x_inches(points, data.gap_midpoints[j]);
    PLOT(x, 0, 3);
    const float p = std::min(std::max(points.p_low, data.gap_significance[j]), p_high);
    PLOT(x, y_inches(points, stats::STDINV(p)), 2);
  }
}

// Two dots per point, at the band limits that lie inside the frame; a
// point whose dot would start left of the axis is left out.
void draw_band_dots(const DistributionData& data, const PlotPoints& points) {
  for (std::int16_t j = 0; j < points.n_plot; ++j) {
    const float x = static_cast<float>(points.plot_x[j] - static_cast<Real>(small_height) / 2);
    if (!(x >= 0 && x <= x_length)) continue;
    for (const float y : {data.band_low[j], data.band_high[j]}) {
      if (!(y >= 0 && y <= y_length)) continue;
      PLOT(x, y, 3);
      SYMBOL(x, y, small_height, ".", 0, 0);
    }
  }
}

}  // namespace

float bottom_probability(float m) {
  // Step 8.2: the decade below m, and how far into it m lies.
  const float l = static_cast<float>(std::log10(static_cast<Real>(m)));
  const std::int16_t i = truncate_to_int16(static_cast<Real>(l) - 1);
  const float x = static_cast<float>(static_cast<Real>(i) - l);
  // Steps 8.3-8.4: the first multiple k of 10^i at or above m, less one.
  std::int16_t k = 2;
  while (k < 9 && std::log10(static_cast<Real>(k)) + x < 0) ++k;
  return static_cast<float>(power_of_ten(i) * (k - 1));
}

float band_half_width(std::int32_t n_obs) {
  return static_cast<float>(1.224f / std::sqrt(static_cast<Real>(n_obs)));
}

BandScores band_scores(float f, float half_width) {
  const Real w = half_width;
  return {
      stats::STDINV(static_cast<float>(std::max(static_cast<Real>(f) - w, static_cast<Real>(band_floor)))),
      stats::STDINV(static_cast<float>(std::min(static_cast<Real>(f) + w, static_cast<Real>(band_ceiling))))};
}

bool prepare_points(const DistributionData& data, PlotPoints& points) {
  // Step 1: a logarithmic axis starts at the first positive value.
  std::int16_t first = 0;
  if (points.value_axis_kind == logarithmic_axis) {
    while (first < data.n_distinct && !(data.distinct_values[first] > 0)) ++first;
    if (first == data.n_distinct) return false;
  }
  points.first_index = first;

  // Step 2: the largest value, whose distribution is 1, is never plotted.
  const auto n_plot = static_cast<std::int16_t>(data.n_distinct - 1 - first);
  if (n_plot < 2) return false;
  points.n_plot = n_plot;

  // Step 3: the plotted values, and their gaps moved to the front.
  for (std::int16_t j = 0; j < n_plot; ++j) points.plot_x[j] = data.distinct_values[first + j];
  for (std::int16_t j = 0; j < n_plot - 1; ++j) {
    data.gap_midpoints[j] = data.gap_midpoints[first + j];
    data.gap_significance[j] = data.gap_significance[first + j];
  }

  // Steps 4-6: renormalize to the plotted part of the distribution.
  points.f_below = first == 0 ? 0.0f : data.edf_values[first - 1];
  const float q = static_cast<float>(1 - static_cast<Real>(points.f_below));
  data.n_obs = truncate_to_int16(static_cast<Real>(data.n_obs) * q);
  points.band_half_width = band_half_width(data.n_obs);

  // Step 7: normal scores of the renormalized distribution and the band.
  const bool with_band = data.n_obs >= min_band_obs;
  float f_first = 0, f_last = 0;
  for (std::int16_t j = 0; j < n_plot; ++j) {
    const float f =
        static_cast<float>((static_cast<Real>(data.edf_values[first + j]) - points.f_below) / q);
    points.plot_y[j] = stats::STDINV(f);
    if (with_band) {
      const BandScores band = band_scores(f, points.band_half_width);
      data.band_low[j] = band.low;
      data.band_high[j] = band.high;
    }
    if (j == 0) f_first = f;
    f_last = f;
  }

  // Step 8: the axis reaches below both tails of the points.
  const float m = static_cast<float>(std::min(static_cast<Real>(f_first), 1 - static_cast<Real>(f_last)));
  points.p_low = bottom_probability(m);
  return true;
}

std::int16_t draw_empirical_page(const DistributionData& data, PlotPoints& points) {
  const std::int16_t status = draw_distribution_axes(data, points, empirical_title);
  if (status != 0) return status;
  draw_points(points);
  draw_gap_lines(data, points);
  return status;
}

void draw_estimated_page(const DistributionData& data, PlotPoints& points) {
  start_new_page();
  draw_distribution_axes(data, points, estimated_title);
  draw_points(points);

  // Step 5: everything into inches; the estimate has a floor but no
  // ceiling, so near 1 the curve leaves the frame upwards.
  const std::int16_t n = points.n_plot;
  const bool with_band = data.n_obs >= min_band_obs;
  for (std::int16_t j = 0; j < n; ++j) {
    const float v = points.plot_x[j];
    const float estimate = std::max(stats::GASPCDF(v, data.mixture_estimates), points.p_low);
    if (with_band) {
      data.band_low[j] = y_inches(points, data.band_low[j]);
      data.band_high[j] = y_inches(points, data.band_high[j]);
    }
    points.plot_y[j] = y_inches(points, stats::STDINV(estimate));
    points.plot_x[j] = x_inches(points, v);
  }

  // Step 6: the estimate is known only at the plotted values; the library
  // smooths the dashed curve between them.
  NEWPEN(2);
  CURVE(points.plot_x, points.plot_y, static_cast<std::int16_t>(-n), -0.1f);
  NEWPEN(1);

  if (!with_band) return;
  draw_band_dots(data, points);
  const float legend_y = static_cast<float>(static_cast<Real>(text_height) + y_length + text_height);
  PLOT(text_height, legend_y, 3);
  SYMBOL(text_height, legend_y, small_height, band_legend, 0, length_of(band_legend));
}

void draw_transformation_page(const DistributionData& data, PlotPoints& points) {
  // Every distinct value but the largest, whatever the value-axis kind.
  const std::int16_t d = data.n_distinct;
  const auto n = static_cast<std::int16_t>(d - 1);
  for (std::int16_t j = 0; j < n; ++j) {
    points.plot_x[j] = data.distinct_values[j];
    points.plot_y[j] = stats::STDINV(data.edf_values[j]);
  }

  PLOT(0, 0, -999);
  std::int16_t decimals_y = 0, decimals_x = 0;
  STEPR(points.plot_y[0], points.plot_y[n - 1], y_length, points.plot_y[n], points.plot_y[n + 1],
        decimals_y);
  STEPR(points.plot_x[0], points.plot_x[n - 1], x_length, points.plot_x[n], points.plot_x[n + 1],
        decimals_x);
  PLOT(origin_x, origin_y, -3);

  STAXIS(text_height, text_height, small_height, small_height, decimals_x);
  AXIS(0, 0, data.data_name, static_cast<std::int16_t>(-data.data_name_length), x_length, 0,
       points.plot_x[n], points.plot_x[n + 1]);
  STAXIS(text_height, text_height, small_height, small_height, decimals_y);
  AXIS(0, 0, transformation_title, length_of(transformation_title), y_length, 90,
       points.plot_y[n], points.plot_y[n + 1]);
  LINE(points.plot_x, points.plot_y, n, 1, -1, 3);
}

}  // namespace plotting
