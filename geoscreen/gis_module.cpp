// The program's side of the GIS module: found from the program's own
// place, never from the current folder or the environment (a module put
// there by someone else would run as the user), loaded once, on the first
// call that needs it, and kept until the end.
#include "geoscreen/gis_module.h"

#include <dlfcn.h>

#include <new>
#include <string_view>
#include <system_error>

#include "geoscreen/output_folder.h"
#include "project_version.h"

// The install's folder of the module relative to the program's, from the
// build (geoscreen/CMakeLists.txt).
#ifndef GEO_GIS_MODULE_INSTALLED
#error "GEO_GIS_MODULE_INSTALLED names the installed module's folder relative to the program's"
#endif

namespace geoscreen {

namespace {

// Where the module may be: beside the program (its build folder), then
// where the install puts it, relative to the program's folder.
std::vector<std::filesystem::path> module_places() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !program.has_parent_path()) return {};
  const std::filesystem::path folder = program.parent_path();
  return {folder / gis_module_file, (folder / GEO_GIS_MODULE_INSTALLED / gis_module_file).lexically_normal()};
}

// The module's table, or why it cannot be had.
std::variant<const GisModule*, std::string> load_module() {
  const std::vector<std::filesystem::path> places = module_places();
  if (places.empty()) return std::string(gis_module_file) + " cannot be loaded: the program's own place is not known";
  std::error_code error;
  std::filesystem::path found;
  for (const std::filesystem::path& place : places)
    if (std::filesystem::is_regular_file(place, error)) {
      found = place;
      break;
    }
  if (found.empty())
    return std::string(gis_module_file) + " cannot be loaded: it is neither in " + places[0].parent_path().string() +
           " nor in " + places[1].parent_path().string();
  const std::string named = found.string() + " cannot be loaded: ";
  void* handle = dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror names the file again when the fault is the file's own.
    std::string_view why = dlerror();
    if (const std::string prefix = found.string() + ": "; why.starts_with(prefix)) why.remove_prefix(prefix.size());
    return named + std::string(why);
  }
  using Entry = const GisModule* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, gis_module_entry));
  if (entry == nullptr) return named + "it has no " + gis_module_entry;
  const GisModule* module = entry();
  if (std::string_view(module->version) != project_version || module->layout != gis_module_layout)
    return named + "it belongs to another build of geoscreen (" + module->version + ")";
  return module;
}

// The module, loaded on the first call (by whichever thread makes it);
// one that cannot be loaded fails every call with the same reason.
const GisModule& gis_module() {
  static const std::variant<const GisModule*, std::string> loaded = load_module();
  if (const auto* why = std::get_if<std::string>(&loaded)) throw OutputError("the GIS module " + *why);
  return *std::get<const GisModule*>(loaded);
}

// An entry's failure, thrown as the program's own.
void rethrow(const GisOutcome& outcome) {
  switch (outcome.kind) {
    case GisOutcome::Kind::done: return;
    case GisOutcome::Kind::failed: throw OutputError(outcome.message);
    case GisOutcome::Kind::out_of_memory: throw std::bad_alloc();
  }
}

}  // namespace

std::variant<MapCrs, std::string> resolve_crs(const std::optional<std::string>& given, bool geographic_names) {
  // Projected coordinates in no named system need nothing of GDAL.
  if (!given && !geographic_names) {
    MapCrs crs;
    crs.label = "undefined: projected coordinates (--crs names the system)";
    return crs;
  }
  std::variant<MapCrs, std::string> resolved;
  rethrow(gis_module().resolve_crs(given ? *given : "EPSG:4326", !given, resolved));
  return resolved;
}

void write_gis_layer(const std::filesystem::path& path, const SampleMaps& maps,
                     const std::vector<ThresholdRow>& thresholds) {
  rethrow(gis_module().write_gis_layer(path, maps, thresholds));
}

}  // namespace geoscreen
