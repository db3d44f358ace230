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
inline constexpr std::int32_t max_point_symbols = 3000;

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
