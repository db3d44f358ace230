// The three pages of an analysed column, laid out for reading on a US
// Letter landscape page: the empirical distribution on a normal-probability
// scale with the steps' significance levels; the same with its 90% band and
// the fitted mixture distribution; the normalizing transformation. Every
// page names the table, the column, n and what was left out, and carries
// the program's version and the date in its footer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "plotting/clip.h"
#include "plotting/device.h"

namespace geoscreen {

inline constexpr plotting::PageSize page_size = plotting::letter_landscape;
// Point symbols on one page at most; beyond it the tails are kept whole
// and the middle thinned evenly.
inline constexpr std::int32_t max_point_symbols = 2400;

// The colours the pages draw their elements in, so that a reader of the
// legend and a test of the page can tell them apart.
namespace colours {
inline constexpr plotting::Colour points = 0x1F4E9A;      // the data, plus signs
inline constexpr plotting::Colour band = 0xCFE0F3;        // the 90% band, filled
inline constexpr plotting::Colour curve = 0xC0392B;       // the fitted mixture distribution
inline constexpr plotting::Colour tukey = 0xE07B00;       // Tukey's upper fence
inline constexpr plotting::Colour median_2mad = 0x6A3D9A; // median + 2 MAD
inline constexpr plotting::Colour background = 0x1B9E77;  // the mixture's background
inline constexpr plotting::Colour flagged = 0xC51B8A;     // flagged repeats and their levels
inline constexpr plotting::Colour steps = 0xA0A7B0;       // the other steps' levels
inline constexpr plotting::Colour grid = 0xE3E3E3;        // grid lines at the labelled ticks
}  // namespace colours

struct PageContext {
  std::string table;      // the table's name for the title line
  std::string date;       // the footer's date (run_date())
  bool log_axis = false;  // a logarithmic value axis whatever the values' span
  double alpha = 0.05;    // repeats at or above 1 - alpha are flagged
};

// Where the pages put their plot frame and the strip of step levels below it.
struct PageLayout {
  plotting::Box frame;
  plotting::Box strip;
};
PageLayout page_layout();

// A logarithmic value axis for pages 1 and 2: asked for, or the positive
// values spanning more than three decades; never with fewer than 2
// positive distinct values.
bool uses_log_axis(const ColumnAnalysis& column, bool asked);

// Which of n points get a symbol, ascending: all of them up to `limit`,
// else every point of the lowest and highest quarter of `limit` and the
// middle thinned evenly to the rest.
std::vector<std::int32_t> points_shown(std::int32_t n, std::int32_t limit);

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
