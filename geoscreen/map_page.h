// The map page of a column, first of its pages: the samples at their
// coordinates on equal-scale axes (for longitude and latitude, one degree
// of longitude is drawn cos(mean latitude) as long as one of latitude),
// each by its boxplot class (circles below Q1, small to large outwards, a
// cross for the middle half, squares above Q3), the censored samples as an
// open triangle, the anomalous ones in a strong colour and the ten largest
// of them named by their ids; a scale bar, the legend of the classes with
// their limits and counts, and the reference system in the footer.
#pragma once

#include <cstdint>
#include <vector>

#include "geoscreen/pages.h"
#include "geoscreen/sample_map.h"
#include "plotting/device.h"

namespace geoscreen {

// Symbols on one map at most; beyond them the map is thinned.
inline constexpr std::int32_t max_map_symbols = 20000;
// The largest anomalies named on the map: labelled_anomalies (pages.h), as
// on the distribution page.

namespace map_colours {
inline constexpr plotting::Colour sample = 0x1F4E9A;     // a sample at or below the threshold
inline constexpr plotting::Colour anomalous = 0xD7191C;  // a sample above it
inline constexpr plotting::Colour censored = 0x7A7A7A;   // a sample below detection
}  // namespace map_colours

// The device's marker code and size (inches) of each class, 1 to 7, and
// of a censored sample (class 0).
struct MapSymbol {
  int code;
  double size;
};
MapSymbol class_symbol(int eda_class);

// The points drawn, ascending: every one with a value or censored, up to
// `limit`; beyond it every anomalous one, then the outer classes (1, 2, 6,
// 7) and the censored, then the middle classes (3 to 5), the first of
// these two groups that does not fit whole thinned evenly in table order.
std::vector<std::int32_t> map_points_drawn(const ColumnMap& map, std::int32_t limit = max_map_symbols);

// One whole page (begin_page to end_page).
void draw_map_page(plotting::Device& device, const MapPoints& points, const ColumnMap& map,
                   const PageContext& context);

}  // namespace geoscreen
