/*
 * Turns the text of a definition into a MapCrs: GDAL parses it, then the label, the kind of system
 * and, for a projected one, its unit are read from the parsed object. A definition that is empty
 * or refused comes back as an error sentence in the variant's other alternative.
 */
#include "geoscreen/map_crs.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <cmath>

#include "geoscreen/gdal_errors.h"
#include "geoscreen/gis_module.h"

namespace geoscreen {

namespace {


std::string label_of(const OGRSpatialReference& srs) {
  const char* authority = srs.GetAuthorityName(nullptr);
  const char* code = srs.GetAuthorityCode(nullptr);
  const char* name = srs.GetName();
  std::string label;
  if (authority != nullptr && code != nullptr) label = std::string(authority) + ":" + code;
  // A system named "unknown" counts as unnamed, so its label is the code alone or the fallback
  // below.
  if (name != nullptr && *name != '\0' && std::string(name) != "unknown")
    label += (label.empty() ? "" : ", ") + std::string(name);
  return label.empty() ? "a system without a name" : label;
}

// Metres are written as the scale bar writes them.
std::string unit_symbol(const char* name, double metres) {
  if (std::fabs(metres - 1) < 1e-12) return "m";
  // The two feet differ by about 6e-7 m, so a tolerance of 1e-9 keeps them apart.
  if (std::fabs(metres - 0.3048) < 1e-9) return "ft";
  if (std::fabs(metres - 1200.0 / 3937) < 1e-9) return "US ft";
  return name != nullptr ? name : "units";
}

}  // namespace

std::variant<MapCrs, std::string> resolve_crs_with_gdal(const std::string& definition, bool assumed) {
  MapCrs crs;
  crs.assumed = assumed;
  const QuietGdalErrors quiet;
  OGRSpatialReference srs;
  // Files may hold a definition; the network is never asked.
  const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", nullptr};
  if (definition.empty() || srs.SetFromUserInput(definition.c_str(), options) != OGRERR_NONE) {
    std::string why = CPLGetLastErrorMsg();
    if (why.empty()) why = "GDAL does not know it";
    return "--crs \"" + definition + "\" is not a reference system: " + why;
  }
  crs.definition = definition;
  crs.label = label_of(srs) + (crs.assumed ? " (taken for longitude and latitude)" : "");
  crs.geographic = srs.IsGeographic();
  // Geographic systems keep an empty unit and the factor 1; the scale bar takes metres per degree
  // for them instead.
  if (!crs.geographic) {
    const char* unit = nullptr;
    crs.metres_per_unit = srs.GetLinearUnits(&unit);
    crs.unit = unit_symbol(unit, crs.metres_per_unit);
  }
  return crs;
}

}  // namespace geoscreen
