// The GIS layer's formats, field names and thresholds table: worked out
// without GDAL, so that the program checks a --gis name and prepares the
// tables before (and without) loading the GIS module.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <set>

#include "geoscreen/gis_layer.h"

namespace geoscreen {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A name cut to `room` characters, and a number in place of its end while
// it is taken (letter case aside).
std::string unique_name(const std::string& wanted, std::size_t room, std::set<std::string>& taken) {
  std::string name = wanted.substr(0, room);
  for (int n = 2; taken.contains(lower(name)); ++n) {
    const std::string number = "_" + std::to_string(n);
    name = wanted.substr(0, room > number.size() ? room - number.size() : 0) + number;
  }
  taken.insert(lower(name));
  return name;
}

}  // namespace

std::optional<GisFormat> gis_format(const std::filesystem::path& file) {
  const std::string extension = lower(file.extension().string());
  if (extension == ".gpkg") return GisFormat::geopackage;
  if (extension == ".geojson") return GisFormat::geojson;
  if (extension == ".fgb") return GisFormat::flatgeobuf;
  if (extension == ".shp") return GisFormat::shapefile;
  if (extension == ".csv") return GisFormat::csv;
  return std::nullopt;
}

std::vector<ThresholdRow> threshold_rows(const std::vector<ColumnAnalysis>& columns) {
  std::vector<ThresholdRow> rows;
  for (const ColumnAnalysis& a : columns) {
    if (!a.analysed) continue;
    for (std::size_t t = 0; t < all_thresholds.size(); ++t) {
      const Threshold method = all_thresholds[t];
      ThresholdRow row{a.name, std::string(threshold_name(method)), std::nullopt, 0, method == a.threshold_method};
      const double value = a.threshold(method);
      if (std::isfinite(value)) {
        row.value = value;
        row.anomalies = a.samples_above[t];
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::vector<std::string> layer_field_names(const SampleMaps& maps, GisFormat format) {
  constexpr std::size_t whole = 1000;
  std::set<std::string> taken;
  std::vector<std::string> names{unique_name("id", whole, taken)};
  for (const ColumnMap& column : maps.columns) {
    if (column.eda_class.empty()) continue;
    const std::string& name = column.column;
    if (format != GisFormat::shapefile) {
      names.push_back(unique_name(name, whole, taken));
      for (const char* suffix : {"_limit", "_class", "_anomalous"}) names.push_back(unique_name(name + suffix, whole, taken));
      continue;
    }
    // A column's four names stay together: when one is taken, the name's
    // start takes a number (potassi2, potassi2_l ...), so that the suffix
    // still says which field is which.
    for (int n = 1;; ++n) {
      const std::string number = n == 1 ? "" : std::to_string(n);
      const std::string stem = n == 1 ? name : name.substr(0, 8 - number.size()) + number;
      const std::array<std::string, 4> four = {stem.substr(0, 10), stem.substr(0, 8) + "_l", stem.substr(0, 8) + "_c",
                                                stem.substr(0, 8) + "_a"};
      if (std::any_of(four.begin(), four.end(), [&](const std::string& f) { return taken.contains(lower(f)); })) continue;
      for (const std::string& f : four) {
        taken.insert(lower(f));
        names.push_back(f);
      }
      break;
    }
  }
  return names;
}

}  // namespace geoscreen
