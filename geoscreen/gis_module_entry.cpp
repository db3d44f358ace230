// The GIS module's side of its table: each entry runs the module's work and
// turns whatever it throws into the outcome the program turns back.
#include <exception>
#include <new>

#include "geoscreen/gis_module.h"
#include "geoscreen/output_folder.h"
#include "project_version.h"

namespace geoscreen {

namespace {

// The work's failure as text; when there is no memory left for the text,
// a shortage of memory, which is what stopped it.
template <typename Work>
GisOutcome outcome_of(Work&& work) noexcept {
  const auto failed = [](const char* what) noexcept {
    try {
      return GisOutcome{GisOutcome::Kind::failed, what};
    } catch (...) {
      return GisOutcome{GisOutcome::Kind::out_of_memory, {}};
    }
  };
  try {
    work();
    return {};
  } catch (const std::bad_alloc&) {
    return {GisOutcome::Kind::out_of_memory, {}};
  } catch (const std::exception& e) {
    return failed(e.what());
  } catch (...) {
    return failed("an unknown failure in the GIS module");
  }
}

GisOutcome resolve_crs_entry(const std::string& definition, bool assumed,
                             std::variant<MapCrs, std::string>& resolved) noexcept {
  return outcome_of([&] { resolved = resolve_crs_with_gdal(definition, assumed); });
}

GisOutcome write_gis_layer_entry(const std::filesystem::path& path, const SampleMaps& maps,
                                 const std::vector<ThresholdRow>& thresholds) noexcept {
  return outcome_of([&] { write_gis_layer_with_gdal(path, maps, thresholds); });
}

constexpr GisModule module_table{project_version, gis_module_layout, resolve_crs_entry, write_gis_layer_entry};

}  // namespace

}  // namespace geoscreen

extern "C" __attribute__((visibility("default"))) const geoscreen::GisModule* geoscreen_gis_module() {
  return &geoscreen::module_table;
}
