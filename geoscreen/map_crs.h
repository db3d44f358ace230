// The coordinates' reference system, as the map names it and the GIS layer
// writes it: any definition GDAL takes (EPSG:28992, a WKT or PROJ string,
// a file holding one), longitude and latitude in EPSG:4326 when none is
// given, and projected coordinates without one in an undefined system.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace geoscreen {

struct MapCrs {
  std::string definition;  // for GDAL: as given, or EPSG:4326 when assumed; empty when undefined
  std::string label;       // the footer's: "EPSG:28992, Amersfoort / RD New"
  bool geographic = false; // degrees of longitude and latitude
  bool assumed = false;    // EPSG:4326 taken for columns named as longitude and latitude
  std::string unit;        // of a projected system, for the scale bar ("m", "ft"); empty when undefined
  double metres_per_unit = 1;
  bool defined() const { return !definition.empty(); }
};

// The system from --crs (nullopt when not given) and whether the columns
// are named as longitude and latitude; a definition GDAL does not take
// comes back as what is wrong with it. No network is asked. Loads the GIS
// module unless neither is given; throws OutputError when it cannot.
std::variant<MapCrs, std::string> resolve_crs(const std::optional<std::string>& given, bool geographic_names);

}  // namespace geoscreen
