/*
 * Decides from a column's name whether it holds a coordinate, and from its values whether it holds
 * a category code. The name questions all go through one lookup in a fixed table, which gives a
 * name's axis and family; pairs are then matched on those two. The category test ignores names and
 * reads the column's values and field kinds, so the values must still be in memory when it runs.
 * Nothing here keeps state between calls.
 */
#include "geoscreen/column_roles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <set>

#include "geoscreen/table.h"

#include "geoscreen/field_value.h"

namespace geoscreen {

namespace {

enum class Axis { x, y };
// Keeps naming styles apart: "x" with "northing" makes no pair, though the axes differ.
enum class Family { plain, coord, coo, loc, east_north, easting_northing, utm, geographic };

struct CoordinateName {
  std::string_view name;  // lower case
  Axis axis;
  Family family;
};

// A pair is two names of one family, one on each axis.
constexpr std::array<CoordinateName, 19> coordinate_names = {{
    {"x", Axis::x, Family::plain},
    {"y", Axis::y, Family::plain},
    {"xcoord", Axis::x, Family::coord},
    {"ycoord", Axis::y, Family::coord},
    {"xcoo", Axis::x, Family::coo},
    {"ycoo", Axis::y, Family::coo},
    {"xloc", Axis::x, Family::loc},
    {"yloc", Axis::y, Family::loc},
    {"east", Axis::x, Family::east_north},
    {"north", Axis::y, Family::east_north},
    {"easting", Axis::x, Family::easting_northing},
    {"northing", Axis::y, Family::easting_northing},
    {"utm_e", Axis::x, Family::utm},
    {"utm_n", Axis::y, Family::utm},
    {"lon", Axis::x, Family::geographic},
    {"long", Axis::x, Family::geographic},
    {"longitude", Axis::x, Family::geographic},
    {"lat", Axis::y, Family::geographic},
    {"latitude", Axis::y, Family::geographic},
}};

// Only the given name is lowered, so a table entry with a capital would never match. The pointer
// returned is into the constant table and stays valid.
const CoordinateName* coordinate_name(std::string_view name) {
  name = trim_blanks(name);
  const auto same = [name](std::string_view known) {
    return name.size() == known.size() &&
           std::equal(name.begin(), name.end(), known.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  };
  for (const CoordinateName& known : coordinate_names)
    if (same(known.name)) return &known;
  return nullptr;
}

}  // namespace

bool is_coordinate_name(std::string_view name) { return coordinate_name(name) != nullptr; }

std::optional<CoordinatePair> find_coordinate_pair(const std::vector<std::string>& names) {
  for (std::size_t first = 0; first < names.size(); ++first) {
    const CoordinateName* a = coordinate_name(names[first]);
    if (a == nullptr) continue;
    for (std::size_t second = 0; second < names.size(); ++second) {
      const CoordinateName* b = coordinate_name(names[second]);
      if (b == nullptr || b->family != a->family || b->axis == a->axis) continue;
      const bool x_first = a->axis == Axis::x;
      // The result is ordered by axis, not by position: "lat", "Cu", "lon" gives x = 2, y = 0,
      // geographic.
      return CoordinatePair{x_first ? first : second, x_first ? second : first, a->family == Family::geographic};
    }
  }
  return std::nullopt;
}

bool is_geographic_pair(std::string_view x_name, std::string_view y_name) {
  const CoordinateName* x = coordinate_name(x_name);
  const CoordinateName* y = coordinate_name(y_name);
  return x != nullptr && y != nullptr && x->family == Family::geographic && y->family == Family::geographic;
}

bool is_category_code(const NumericColumn& column, std::size_t rows) {
  constexpr std::size_t least_rows = 30, most_codes = 10;
  if (rows < least_rows) return false;
  std::set<double> codes;
  for (std::size_t r = 0; r < column.values.size(); ++r) {
    // Missing fields neither count as a code nor rule the column out.
    if (column.kinds[r] == FieldKind::missing) continue;
    if (column.kinds[r] != FieldKind::number) return false;
    const double v = column.values[r];
    // Infinity equals its own floor, so it needs the separate finite test.
    if (!std::isfinite(v) || v != std::floor(v)) return false;
    // The eleventh distinct value ends the scan, so the set stays small however long the column.
    if (codes.insert(v).second && codes.size() > most_codes) return false;
  }
  // A column with nothing but missing fields is no category code.
  return !codes.empty();
}

}  // namespace geoscreen
