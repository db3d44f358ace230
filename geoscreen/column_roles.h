// What a column's name says it holds, before any of its fields is read:
// the coordinates of the samples, which are not screened as elements.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace geoscreen {

// x, y, xcoord, ycoord, xcoo, ycoo, xloc, yloc, east, north, easting,
// northing, utm_e, utm_n, lon, long, longitude, lat, latitude, in any
// letter case (blanks around the name ignored).
bool is_coordinate_name(std::string_view name);

// The two columns of a coordinate pair, as indices into the names.
struct CoordinatePair {
  std::size_t x = 0, y = 0;
  bool geographic = false;  // longitude and latitude
};

// The first pair of coordinate names that belong together (x with y,
// easting with northing, lon with lat ...), by the position of its first
// column in the table; nullopt when the names hold none.
std::optional<CoordinatePair> find_coordinate_pair(const std::vector<std::string>& names);

// Whether the names of a pair say longitude and latitude.
bool is_geographic_pair(std::string_view x_name, std::string_view y_name);

struct NumericColumn;

// Whether a column of a table of `rows` rows looks like a category code
// (soil type, flood class, lime present) rather than an element: at least
// 30 rows, only whole numbers, at most 10 distinct values, and no value
// below detection.
bool is_category_code(const NumericColumn& column, std::size_t rows);

}  // namespace geoscreen
