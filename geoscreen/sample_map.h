// What the map pages and the GIS layer show, made once from the table and
// the analyses: the samples with both coordinates, and per column each
// sample's value, boxplot class and flags. Plain data, so that neither the
// pages nor the layer depend on how the screening is kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "geoscreen/map_crs.h"
#include "geoscreen/table.h"
#include "stats/eda_classes.h"

namespace geoscreen {

struct MapPoints {
  std::string x_name, y_name;      // the coordinate columns
  std::vector<std::int32_t> rows;  // the table rows with both coordinates, in table order
  std::vector<double> x, y;        // their coordinates, as given
  std::vector<std::string> ids;    // their ids as text
  std::int32_t without_coordinates = 0;  // rows left off the map
  MapCrs crs;
  std::size_t size() const { return rows.size(); }
};

// One analysed column at the points; every vector has one entry per point.
struct ColumnMap {
  std::string column;  // its name
  std::string unit;    // of its values, from its name ("Zn_ppm", "Zn (ppm)"); empty when it says none
  stats::EdaCuts cuts;
  Threshold method = Threshold::tukey_log;  // the chosen threshold
  double threshold = 0;
  std::vector<double> value;              // the analysed value as the files write it; NaN when missing or censored
  std::vector<double> limit;              // the detection limit of a censored sample, else NaN
  std::vector<std::uint8_t> eda_class;    // 1 to 7; 0 when missing or censored
  std::vector<std::uint8_t> anomalous;    // 1 when above the threshold (never a censored sample)
  std::vector<std::uint8_t> censored;     // 1 for "<x"
  std::array<std::int32_t, stats::eda_classes> class_counts{};
  std::int32_t censored_count = 0, missing_count = 0, anomalous_count = 0;
};

struct SampleMaps {
  MapPoints points;
  // One per column of the screening, in its order; empty (no values) for a
  // column not analysed.
  std::vector<ColumnMap> columns;
};

// The points of the table's coordinates (which must be there), with the
// ids as the result files write them.
MapPoints map_points(const Table& table, MapCrs crs);

// A column at the points, from its values as read (for the censored
// samples and their limits) and its analysis; a column not analysed gives
// an empty map.
ColumnMap column_map(const MapPoints& points, const NumericColumn& column, const ColumnAnalysis& analysis);

// The unit a column's name ends with: "(ppm)", "[mg/kg]", "_ppm", " ppb",
// "_pct" or "_%"; empty when none.
std::string unit_of_name(const std::string& name);

}  // namespace geoscreen
