// Shared by the axes, pages and plot-stage tests: a pen library drawing on
// a recording device from the plot origin, the drawing seen in plot inches,
// and an independent normal quantile to reckon expected positions with.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "plotting/pages.h"
#include "plotting/pen.h"
#include "plotting/recording_device.h"

namespace plotting_test {

// The exact standard normal quantile by bisection on erfc, accurate to
// about 1e-12: a yardstick that shares nothing with the rational
// approximation under test.
inline double normal_quantile(double p) {
  double lo = -40, hi = 40;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

// Inches above the origin of probability p on an axis from p_low to 1 - p_low
// over length inches.
inline double probability_inches(double p, double p_low, double length) {
  const double z0 = normal_quantile(p_low);
  return (normal_quantile(p) - z0) / ((normal_quantile(1 - p_low) - z0) / length);
}

// A blank-padded 33-character data name.
inline std::string padded_name(const std::string& name) { return name + std::string(33 - name.size(), ' '); }

// What the statistics stage leaves behind for a sample given as
// (value, how often) pairs in ascending order: the distinct values, the
// empirical distribution at each, and one gap between neighbours with its
// midpoint. Band storage starts out filled with a marker so that a test
// can see whether it was written.
struct Survey {
  static constexpr float untouched = -777.0f;

  Survey(std::vector<std::pair<float, int>> counts, const std::string& name = "Cu ppm") {
    int total = 0;
    for (const auto& [value, count] : counts) total += count;
    int below = 0;
    for (const auto& [value, count] : counts) {
      below += count;
      distinct.push_back(value);
      edf.push_back(static_cast<float>(static_cast<double>(below) / total));
    }
    for (std::size_t j = 0; j + 1 < distinct.size(); ++j) {
      midpoints.push_back((distinct[j] + distinct[j + 1]) / 2);
      significance.push_back(0.5f);
    }
    n_obs = static_cast<std::int16_t>(total);
    data_name = plotting_test::padded_name(name);
    name_length = static_cast<std::int16_t>(name.size());
  }

  plotting::DistributionData data() {
    return plotting::DistributionData{distinct.data(),
                            edf.data(),
                            static_cast<std::int16_t>(distinct.size()),
                            n_obs,
                            midpoints.data(),
                            significance.data(),
                            estimates,
                            data_name,
                            name_length,
                            band_low.data(),
                            band_high.data()};
  }

  std::vector<float> distinct, edf, midpoints, significance;
  std::int16_t n_obs = 0;
  // proportion anomalous, average anomalous contribution, standard error, background
  float estimates[4] = {0.1f, 1.0f, 0.5f, 10.0f};
  std::string data_name;
  std::int16_t name_length = 0;
  std::vector<float> band_low = std::vector<float>(500, untouched);
  std::vector<float> band_high = std::vector<float>(500, untouched);
};

// A named value axis carries its numbers below it; an unnamed one (name
// length 0) above it.
struct NamedAxisCase {
  const char* name;
  bool numbers_above;
};
inline constexpr NamedAxisCase named_axis_cases[] = {{"Cu ppm", false}, {"", true}};

// The library open on a recording device with the origin at the plot origin.
class RecordedPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    plotting::set_device(&device);
    open();
  }
  void TearDown() override {
    plotting::PLOT(0, 0, 999);
    plotting::set_device(nullptr);
  }

  // Closes the output and opens it again on an empty recording, so that a
  // table of cases sees each case on page 1 of its own output.
  void restart() {
    plotting::PLOT(0, 0, 999);
    device.clear();
    open();
  }

  // Records of one kind on the given page, moved to plot inches.
  std::vector<plotting::Record> records_of(plotting::Record::Kind kind, int page = 1) const {
    std::vector<plotting::Record> out;
    int at = 0;
    for (plotting::Record r : device.records()) {
      if (r.kind == plotting::Record::Kind::BeginPage) ++at;
      if (at != page || r.kind != kind) continue;
      r.x -= plotting::origin_x;
      r.y -= plotting::origin_y;
      out.push_back(r);
    }
    return out;
  }
  std::vector<plotting::Record> texts(int page = 1) const {
    return records_of(plotting::Record::Kind::Text, page);
  }
  std::vector<plotting::Record> symbols(int page = 1) const {
    return records_of(plotting::Record::Kind::Symbol, page);
  }
  // Lines drawn on the given page, in plot inches.
  std::vector<plotting::Segment> segments(int page = 1) const {
    std::vector<plotting::Segment> out;
    for (plotting::Segment s : device.segments()) {
      if (s.page != page) continue;
      s.x1 -= plotting::origin_x;
      s.x2 -= plotting::origin_x;
      s.y1 -= plotting::origin_y;
      s.y2 -= plotting::origin_y;
      out.push_back(s);
    }
    return out;
  }
  // Texts of the page that say exactly `text`.
  std::vector<plotting::Record> texts_saying(const std::string& text, int page = 1) const {
    std::vector<plotting::Record> out;
    for (const plotting::Record& r : texts(page))
      if (r.text == text) out.push_back(r);
    return out;
  }

  plotting::RecordingDevice device;

 private:
  // The setup the plot stage makes: pen 1, axis numbers and titles of the
  // text height with two decimals, the origin at the plot origin.
  void open() {
    plotting::PLOTS(0, 0, 3);
    plotting::NEWPEN(1);
    plotting::STAXIS(plotting::text_height, plotting::text_height, plotting::small_height,
                     plotting::small_height, 2);
    plotting::PLOT(plotting::origin_x, plotting::origin_y, -3);
  }
};

}  // namespace plotting_test
