// Coordinates by name: every name of the list in any letter case, the pairs
// that belong together, and the reader keeping the pair's fields as
// doubles while the coordinate columns stay out of the screening unless
// named; the faults: a field of text in a pair found by name (no pair, a
// note) and in a pair named with --x and --y (the error), a missing
// coordinate (NaN).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geoscreen/column_roles.h"
#include "geoscreen/table.h"

namespace {

using geoscreen::ColumnChoice;

TEST(ColumnRoles, CoordinateNamesInAnyLetterCase) {
  for (const char* name : {"x", "y", "xcoord", "ycoord", "xcoo", "ycoo", "xloc", "yloc", "east", "north", "easting",
                           "northing", "utm_e", "utm_n", "lon", "long", "longitude", "lat", "latitude", "X", "Easting",
                           "LAT", "Utm_N", " y "})
    EXPECT_TRUE(geoscreen::is_coordinate_name(name)) << name;
  for (const char* name : {"", "xy", "x1", "xcoords", "Cu", "elev", "longit", "utm", "lat_long", "eastings"})
    EXPECT_FALSE(geoscreen::is_coordinate_name(name)) << name;
}

TEST(ColumnRoles, PairsOfOneFamily) {
  struct Row {
    std::vector<std::string> names;
    int x, y;  // -1: no pair
    bool geographic;
  };
  const Row rows[] = {
      {{"id", "x", "y", "Cu"}, 1, 2, false},
      {{"Y", "X"}, 1, 0, false},
      {{"Northing", "Easting", "Zn"}, 1, 0, false},
      {{"xcoord", "ycoord"}, 0, 1, false},
      {{"utm_e", "utm_n"}, 0, 1, false},
      {{"Latitude", "Longitude"}, 1, 0, true},
      {{"lat", "long"}, 1, 0, true},
      // Of two families the one whose first column comes first.
      {{"lon", "lat", "x", "y"}, 0, 1, true},
      // Names of two families make no pair.
      {{"x", "northing"}, -1, -1, false},
      {{"easting", "lat"}, -1, -1, false},
      {{"x", "Cu"}, -1, -1, false},
  };
  for (const Row& r : rows) {
    const auto pair = geoscreen::find_coordinate_pair(r.names);
    SCOPED_TRACE(r.names.front() + "," + r.names.back());
    ASSERT_EQ(pair.has_value(), r.x >= 0);
    if (!pair) continue;
    EXPECT_EQ(pair->x, std::size_t(r.x));
    EXPECT_EQ(pair->y, std::size_t(r.y));
    EXPECT_EQ(pair->geographic, r.geographic);
  }
}

struct ReadCase {
  const char* name;
  std::string text;
  ColumnChoice choice;
  std::vector<std::string> screened;  // the columns read as elements
  std::string x_name, y_name;         // empty: no coordinates
  std::vector<double> x, y;           // NaN: missing
  std::vector<std::string> notes;
};

TEST(ColumnRoles, TheReaderKeepsTheCoordinatesAsDoubles) {
  const double nan = NAN;
  const ReadCase cases[] = {
      // A northing with a decimal no float holds (5123456.78 is 5123456.5 as a float).
      {"found by name, not screened", "id,Easting,Northing,Cu\nA,512345.12,5123456.78,3\nB,512346,5123457,4\n",
       {{}, "id"}, {"Cu"}, "Easting", "Northing", {512345.12, 512346}, {5123456.78, 5123457}, {}},
      {"a coordinate named with -c is screened too", "x,y,Cu\n1,2,3\n4,5,6\n", {{"x", "Cu"}, {}}, {"x", "Cu"}, "x", "y",
       {1, 4}, {2, 5}, {}},
      {"a lone coordinate name is no element either", "x,Cu\n1,3\n2,4\n", {}, {"Cu"}, "", "", {}, {}, {}},
      {"named with --x and --y, by name or number", "E,N,Cu\n1,2,3\n4,5,6\n", {{}, {}, "E", "2"}, {"Cu"}, "E", "N",
       {1, 4}, {2, 5}, {}},
      {"a missing coordinate", "lon,lat,Cu\n8.5,NA,1\n,47,2\n8.25,47.5,3\n", {}, {"Cu"}, "lon", "lat",
       {8.5, nan, 8.25}, {nan, 47, 47.5}, {}},
      {"a coordinate of text is no coordinate", "x,y,Cu\n1,2,3\n4,north,6\n", {}, {"Cu"}, "", "", {}, {}, {"t.csv:3:y: \"north\" is not a coordinate; x and y are no coordinates: no map"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = geoscreen::read_table_text("t.csv", c.text, c.choice, {});
    ASSERT_FALSE(result.error) << result.error->to_string();
    const geoscreen::Table& table = *result.table;
    std::vector<std::string> screened;
    for (const auto& column : table.columns) screened.push_back(column.name);
    EXPECT_EQ(screened, c.screened);
    EXPECT_EQ(table.left_out, c.notes);
    ASSERT_EQ(table.coordinates.has_value(), !c.x_name.empty());
    if (!table.coordinates) continue;
    EXPECT_EQ(table.coordinates->x_name, c.x_name);
    EXPECT_EQ(table.coordinates->y_name, c.y_name);
    ASSERT_EQ(table.coordinates->x.size(), c.x.size());
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      EXPECT_TRUE(table.coordinates->x[i] == c.x[i] || (std::isnan(c.x[i]) && std::isnan(table.coordinates->x[i])));
      EXPECT_TRUE(table.coordinates->y[i] == c.y[i] || (std::isnan(c.y[i]) && std::isnan(table.coordinates->y[i])));
    }
  }
}

TEST(ColumnRoles, ACoordinateNamedWithXAndYMustBeANumber) {
  const ColumnChoice named{{}, {}, "x", "y"};
  const auto text = geoscreen::read_table_text("t.csv", "x,y,Cu\n1,2,3\n4,north,6\n", named, {});
  ASSERT_TRUE(text.error);
  EXPECT_EQ(text.error->to_string(), "t.csv:3:y: \"north\" is not a coordinate");
  const auto missing = geoscreen::read_table_text("t.csv", "x,y,Cu\n1,2,3\n", ColumnChoice{{}, {}, "E", "y"}, {});
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->to_string(), "t.csv:1: no column named \"E\"; the columns are \"x\", \"y\", \"Cu\"");
}

}  // namespace
