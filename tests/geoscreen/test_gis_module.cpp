// The GIS module is loaded only when a run needs GDAL: a copy of the
// program in a folder of its own, with the module missing, beside it but
// broken, or in the installed layout's lib/geoscreen/modules/, screens tables with
// and without coordinates. A run that needs no reference system and no
// layer must succeed without the module; one that needs it must fail with
// a message that names the module, its places and why, and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramRun;
using test_support::ScratchFolder;

// The build puts the module beside the program.
const fs::path built_program = GEOSCREEN_BIN;
const fs::path built_module = built_program.parent_path() / "geoscreen-gis.so";

enum class Module { missing, beside_but_broken, installed };

// A table of 40 samples and two elements, with the coordinate columns named
// first (none when empty).
std::string table(const std::string& x, const std::string& y) {
  std::string text = "id," + (x.empty() ? "" : x + "," + y + ",") + "Cu,Zn\n";
  for (int i = 0; i < 40; ++i) {
    text += "S" + std::to_string(i) + ",";
    if (!x.empty()) text += std::to_string(5.1 + 0.01 * i) + "," + std::to_string(52.0 + 0.01 * (i % 7)) + ",";
    text += std::to_string(10 + (i * 7) % 13) + "." + std::to_string(i % 10) + "," + std::to_string(50 + (i * 11) % 17) +
            "\n";
  }
  return text;
}

struct Case {
  const char* name;
  Module module;
  std::string x, y;                   // the coordinate columns' names; empty: none
  std::vector<std::string> options;
  bool needs_gdal;                    // the run must fail when the module cannot be loaded
  std::vector<std::string> files;     // in the output folder when the run succeeds
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class GisModule : public testing::TestWithParam<Case> {};

TEST_P(GisModule, IsLoadedOnlyWhenARunNeedsIt) {
  const Case& c = GetParam();
  ScratchFolder scratch;
  // root/bin/geoscreen, with the module in root/lib/geoscreen/modules/ when installed.
  const fs::path bin = scratch.path() / "root" / "bin";
  fs::create_directories(bin);
  fs::copy_file(built_program, bin / "geoscreen");
  const fs::path installed = scratch.path() / "root" / "lib" / "geoscreen" / "modules";
  if (c.module == Module::installed) {
    fs::create_directories(installed);
    fs::copy_file(built_module, installed / "geoscreen-gis.so");
  }
  if (c.module == Module::beside_but_broken) scratch.write("root/bin/geoscreen-gis.so", "not a shared object\n");
  scratch.write("t.csv", table(c.x, c.y));

  std::vector<std::string> argv = {(bin / "geoscreen").string(), "t.csv", "-i", "id", "-q", "-o", "out"};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  const ProgramRun run = test_support::run_program(argv, "", scratch.path());

  const bool fails = c.needs_gdal && c.module != Module::installed;
  if (!fails) {
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& file : c.files) EXPECT_TRUE(fs::exists(scratch.path() / "out" / file)) << file;
    return;
  }
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(fs::exists(scratch.path() / "out"));
  // The places as the program knows its own: with every link resolved.
  const fs::path real_bin = fs::canonical(bin);
  if (c.module == Module::missing)
    EXPECT_EQ(run.err, "geoscreen: the GIS module geoscreen-gis.so cannot be loaded: it is neither in " +
                           real_bin.string() + " nor in " + (real_bin.parent_path() / "lib" / "geoscreen" / "modules").string() +
                           "\n");
  else  // the rest is the dynamic linker's own words
    EXPECT_EQ(run.err.rfind("geoscreen: the GIS module " + (real_bin / "geoscreen-gis.so").string() + " cannot be loaded: ",
                            0),
              0u)
        << run.err;
}

const Case cases[] = {
    // No coordinates and no --crs: nothing of GDAL, pages as ever.
    {"NoCoordinates", Module::missing, "", "", {}, false, {"summary.csv", "plots.pdf"}},
    {"NoCoordinatesNoPages", Module::missing, "", "", {"--plots", "none"}, false, {"summary.csv"}},
    // Projected coordinates in no named system: the map needs no GDAL, the layer does.
    {"ProjectedMapWithoutLayer", Module::missing, "easting", "northing", {"--gis", "none"}, false, {"plots.pdf"}},
    {"ProjectedWithLayer", Module::missing, "easting", "northing", {}, true, {}},
    // Longitude and latitude are taken as EPSG:4326, which GDAL resolves.
    {"LongitudeLatitude", Module::missing, "lon", "lat", {"--gis", "none", "--plots", "none"}, true, {}},
    // --crs is checked before the table is read, coordinates or not.
    {"CrsWithoutCoordinates", Module::missing, "", "", {"--crs", "EPSG:28992"}, true, {}},
    {"BrokenModule", Module::beside_but_broken, "easting", "northing", {}, true, {}},
    // The installed layout: the module in lib/geoscreen/modules/ beside bin/.
    {"Installed", Module::installed, "easting", "northing", {"--crs", "EPSG:28992"}, true, {"samples.gpkg", "plots.pdf"}},
    {"InstalledLongitudeLatitude", Module::installed, "lon", "lat", {"--gis", "samples.geojson"}, true,
     {"samples.geojson"}},
};

INSTANTIATE_TEST_SUITE_P(Runs, GisModule, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
