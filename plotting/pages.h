// The three plot pages of an analysis: the empirical distribution with its
// gaps on a normal-probability scale, the estimated against the empirical
// distribution with a 90% confidence band, and the normalizing
// transformation. Each page is drawn from the plot origin already set.
#pragma once

#include <cstdint>
#include <string_view>

#include "plotting/axes.h"

namespace plotting {

// Fixed plot settings, inches.
inline constexpr float text_height = 0.2222f;   // axis numbers and titles
inline constexpr float small_height = 0.1111f;  // exponents, band dots, legend
inline constexpr float p_step = 0.05f;          // probability between ticks
inline constexpr float x_length = 7.0f;         // value axis
inline constexpr float y_length = 5.0f;         // vertical axis
inline constexpr float origin_x = 2.5f;         // every page's axis origin
inline constexpr float origin_y = 2.0f;

// Observations from which the estimated page shows the confidence band.
inline constexpr std::int16_t min_band_obs = 35;
// Room for 500 points and the two scaling elements.
inline constexpr int plot_capacity = 502;

// The analysis results the pages read, and the parts they overwrite.
struct DistributionData {
  const float* distinct_values;  // n_distinct, ascending
  const float* edf_values;       // empirical distribution at each
  std::int16_t n_distinct;
  std::int16_t& n_obs;       // replaced by the observations from the first plotted value on
  float* gap_midpoints;      // shifted in place to the plotted gaps
  float* gap_significance;   // likewise
  const float* mixture_estimates;  // four; read only for the estimated page
  std::string_view data_name;      // 33 characters, blank-padded
  std::int16_t data_name_length;
  float* band_low;   // 500 reals of storage nothing else reads any more
  float* band_high;  // likewise
};

// The pages' own working storage.
struct PlotPoints {
  std::int16_t value_axis_kind = linear_axis;
  float plot_x[plot_capacity] = {};
  float plot_y[plot_capacity] = {};
  std::int16_t first_index = 0;  // index of the first plotted distinct value
  std::int16_t n_plot = 0;       // points on the distribution pages
  float f_below = 0;             // empirical distribution just below the first point
  float band_half_width = 0;     // as a probability
  float p_low = 0;               // probability at the bottom of the axis
};

// The bottom of the probability axis for a smallest tail probability m:
// j * 10^i (j = 1..8) below m, e.g. 0.004 for 0.0041, 0.008 for 0.0095.
float bottom_probability(float m);

// The half width, as a probability, of the 90% Kolmogorov-Smirnov band
// about an empirical distribution of n_obs observations.
float band_half_width(std::int32_t n_obs);

// Normal scores of the band's limits about probability f, each limit kept
// inside (0, 1) so that neither is infinite on the scale.
struct BandScores {
  float low, high;
};
BandScores band_scores(float f, float half_width);

// Fills points for the distribution pages from data; false, with nothing
// drawn, when fewer than 2 points (positive ones on a logarithmic axis) remain.
bool prepare_points(const DistributionData& data, PlotPoints& points);

// Page 1: points, axes and a line per gap. Returns the status of AXES.
std::int16_t draw_empirical_page(const DistributionData& data, PlotPoints& points);

// Page 2 on a new page: the estimated curve, and the band from 35 observations.
void draw_estimated_page(const DistributionData& data, PlotPoints& points);

// Page 3 on a new page: normal score against value for every distinct
// value but the largest; needs at least 3 distinct values.
void draw_transformation_page(const DistributionData& data, PlotPoints& points);

}  // namespace plotting
