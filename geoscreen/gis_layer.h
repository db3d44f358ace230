// The samples as a GIS layer, written through GDAL: layer "samples", one
// point per sample with coordinates, fields id and per analysed column
// NAME (the value; null when missing or censored), NAME_limit (the
// detection limit of a censored sample), NAME_class (1 to 7, the map's
// boxplot class) and NAME_anomalous (above the chosen threshold). A
// GeoPackage also holds the attribute tables "thresholds" and
// "class_breaks".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "geoscreen/sample_map.h"

namespace geoscreen {

// The default file name in the output folder.
inline constexpr const char* default_gis_file = "samples.gpkg";

enum class GisFormat { geopackage, geojson, flatgeobuf, shapefile, csv };

// The format a file name's extension asks for (.gpkg, .geojson, .fgb,
// .shp, .csv, in any letter case); nullopt for any other.
std::optional<GisFormat> gis_format(const std::filesystem::path& file);

// One row of the thresholds table: a column's threshold by one method.
struct ThresholdRow {
  std::string column;
  std::string method;         // as the summary names it ("tukey_upper_log")
  std::optional<double> value;  // none where the method does not apply
  std::int64_t anomalies = 0;   // the column's samples strictly above it
  bool chosen = false;          // the one that makes a sample anomalous
};
std::vector<ThresholdRow> threshold_rows(const std::vector<ColumnAnalysis>& columns);

// The layer's field names of a column, in order: NAME, NAME_limit,
// NAME_class, NAME_anomalous, a number at the end of one that is taken
// (letter case aside); for a Shapefile, whose names have 10 characters,
// NAME cut to 10 and NAME cut to 8 with _l, _c, _a, and when one of the
// four is taken NAME cut to 7 with 2 (then 3 ...) for NAME.
std::vector<std::string> layer_field_names(const SampleMaps& maps, GisFormat format);

// Writes the layer to `path` (its extension gives the format; a
// Shapefile's other files beside it) through the GIS module; throws
// OutputError, also when the module cannot be loaded.
void write_gis_layer(const std::filesystem::path& path, const SampleMaps& maps,
                     const std::vector<ThresholdRow>& thresholds);

}  // namespace geoscreen
