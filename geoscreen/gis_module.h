// The GIS module (geoscreen-gis.so): the code that goes through GDAL, the
// reference systems and the GIS layer, built apart from the program and
// loaded the first time a run needs it, so that a table without
// coordinates or --crs never loads GDAL's hundred-odd libraries. The
// program calls resolve_crs and write_gis_layer as before; this is the
// table of entries behind them, what the module gives and the program
// looks up. Both sides come from one build, so C++ types cross it, but no
// exception does: every entry says how it ended as a value.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "geoscreen/gis_layer.h"
#include "geoscreen/map_crs.h"
#include "geoscreen/sample_map.h"

namespace geoscreen {

// The module's file name, beside the program in its build folder or in
// the installed lib/geoscreen/modules/.
inline constexpr const char* gis_module_file = "geoscreen-gis.so";
// The one symbol the module gives: extern "C" const GisModule* NAME().
inline constexpr const char* gis_module_entry = "geoscreen_gis_module";

// How an entry ended: done, a failure to report as the output's, or a
// shortage of memory (which carries no text, as making text may fail).
struct GisOutcome {
  enum class Kind { done, failed, out_of_memory };
  Kind kind = Kind::done;
  std::string message;
};

// Changed whenever the table or a type it passes changes.
inline constexpr int gis_module_layout = 1;

struct GisModule {
  // A module of another version or layout than the program's is refused;
  // these two come first in every layout, so that the check can be made.
  const char* version;  // project_version
  int layout;           // gis_module_layout
  // resolve_crs_with_gdal's work, into `resolved`.
  GisOutcome (*resolve_crs)(const std::string& definition, bool assumed,
                            std::variant<MapCrs, std::string>& resolved) noexcept;
  // write_gis_layer's work; a failure is its OutputError's text.
  GisOutcome (*write_gis_layer)(const std::filesystem::path& path, const SampleMaps& maps,
                                const std::vector<ThresholdRow>& thresholds) noexcept;
};

// The module's own work, behind the entries (only the module links them).
// `definition` as GDAL reads it (assumed: EPSG:4326 taken for longitude
// and latitude), or what is wrong with it.
std::variant<MapCrs, std::string> resolve_crs_with_gdal(const std::string& definition, bool assumed);
void write_gis_layer_with_gdal(const std::filesystem::path& path, const SampleMaps& maps,
                               const std::vector<ThresholdRow>& thresholds);

}  // namespace geoscreen
