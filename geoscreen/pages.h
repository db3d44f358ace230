// The three pages of an analysed column, laid out for reading on a US
// Letter landscape page: the empirical distribution on a normal-probability
// scale with the steps' significance levels; the same with its 90% band and
// the fitted mixture distribution; the normalizing transformation. Every
// page names the table, the column, n and what was left out, and carries
// the program's version and the date in its footer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "plotting/clip.h"
#include "plotting/device.h"

namespace geoscreen {

inline constexpr plotting::PageSize page_size = plotting::letter_landscape;
// Of more than 1000 distinct values, a point is left out when the last one
// drawn lies within this many inches of it both across and up: the symbols
// would cover each other, and a large column's page stays light.
inline constexpr double min_point_spacing = 0.015;
// Sample ids written beside the largest anomalies on page 1 at most.
inline constexpr std::size_t labelled_anomalies = 10;
// With more steps than this, the strip shows only the flagged ones.
inline constexpr std::size_t max_strip_steps = 60;

// The colours the pages draw their elements in, so that a reader of the
// legend and a test of the page can tell them apart.
namespace colours {
inline constexpr plotting::Colour points = 0x1F4E9A;      // the data, plus signs
inline constexpr plotting::Colour band = 0xCFE0F3;        // the 90% band, filled
inline constexpr plotting::Colour curve = 0xC0392B;       // the fitted mixture distribution
inline constexpr plotting::Colour tukey_log = 0xA6A600;   // Tukey's fence on the logs
inline constexpr plotting::Colour tukey = 0xE07B00;       // Tukey's upper fence
inline constexpr plotting::Colour median_2mad_log = 0x8C564B; // median + 2 MAD on the logs
inline constexpr plotting::Colour median_2mad = 0x6A3D9A; // median + 2 MAD
inline constexpr plotting::Colour mean_2sd = 0x7F7F7F;    // mean + 2 SD
inline constexpr plotting::Colour p98 = 0x17BECF;         // the 98th percentile
inline constexpr plotting::Colour background = 0x1B9E77;  // the mixture's background + 2 SD
inline constexpr plotting::Colour labels = 0x333333;      // sample ids and their leader lines
inline constexpr plotting::Colour flagged = 0xC51B8A;     // flagged repeats and their levels
inline constexpr plotting::Colour steps = 0xA0A7B0;       // the other steps' levels
inline constexpr plotting::Colour grid = 0xE3E3E3;        // grid lines at the labelled ticks
// The colour of a threshold's line, its label and its legend key.
plotting::Colour threshold_colour(Threshold threshold);
}  // namespace colours

struct PageContext {
  std::string table;      // the table's name for the title line
  std::string date;       // the footer's date (run_date())
  bool log_axis = false;  // a logarithmic value axis whatever the values' span
  double alpha = 0.05;    // repeats at or above 1 - alpha are flagged
  bool linear_axis = false;  // a linear value axis whatever the values' span
  // A sample's id from its row, for the labels of the largest anomalies;
  // unset: "row N", N counted from 1.
  std::function<std::string(std::int32_t row)> sample_id = nullptr;
};

// Where the pages put their plot frame, the strip of threshold labels
// just above it and the strip of step levels above that.
struct PageLayout {
  plotting::Box frame;
  plotting::Box labels;
  plotting::Box strip;
};
PageLayout page_layout();

// The value axis of every page and the reason the page gives for it:
// logarithmic when asked (with at least 2 positive distinct values), or by
// default when every value is positive and the largest is at least 20
// times the smallest; linear when asked, and otherwise.
struct ValueAxis {
  bool log = false;
  std::string why;  // "logarithmic value axis: largest / smallest = 21"
};
ValueAxis value_axis(const ColumnAnalysis& column, const PageContext& context);

// Which of n points get a symbol, ascending: all of them up to `limit`,
// else every point of the lowest and highest quarter of `limit` and the
// middle thinned evenly to the rest (the corners of the band).
std::vector<std::int32_t> points_shown(std::int32_t n, std::int32_t limit);

// Where the probability pages put the i-th of n ordered values (1-based):
// (i - 0.5) / n, so the largest value lies on the scale too. A distinct
// value stands at the position of the last of its equal values.
std::vector<double> plotting_positions(const ColumnAnalysis& column);

// Each draws one whole page (begin_page to end_page) of an analysed column.
void draw_empirical_page(plotting::Device& device, const ColumnAnalysis& column,
                         const PageContext& context);
void draw_estimated_page(plotting::Device& device, const ColumnAnalysis& column,
                         const PageContext& context);
void draw_transformation_page(plotting::Device& device, const ColumnAnalysis& column,
                              const PageContext& context);
// The three in order.
void draw_column_pages(plotting::Device& device, const ColumnAnalysis& column,
                       const PageContext& context);

}  // namespace geoscreen
