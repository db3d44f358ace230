// The GIS layer read back through GDAL's own tools (Python's osgeo.ogr
// from python3-gdal, ogrinfo from gdal-bin; the tests skip without them):
// R's meuse with --crs EPSG:28992, its feature count, reference system,
// field names and types, and each sample's value, class and flag against
// the run's own CSV files and R's class cuts; the same through GeoJSON,
// FlatGeobuf and a Shapefile with its cut names; and the faults: no
// coordinates, a bad --crs, a missing coordinate, a coordinate of text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::ProgramRun;
using test_support::ScratchFolder;

const std::string meuse = std::string(GEO_SOURCE_DIR) + "/tests/geoscreen/data/meuse.csv";

// Debian's interpreter: python3-gdal installs osgeo for it alone.
constexpr const char* python = "/usr/bin/python3";

// Every layer of a file as JSON: its fields (name, type, subtype), its
// reference system as AUTHORITY:CODE, and its features' fields and points.
constexpr const char* dump_layers = R"(
import json, sys
from osgeo import ogr
ogr.UseExceptions()
ds = ogr.Open(sys.argv[1])
out = {}
for i in range(ds.GetLayerCount()):
    layer = ds.GetLayerByIndex(i)
    d = layer.GetLayerDefn()
    defs = [d.GetFieldDefn(j) for j in range(d.GetFieldCount())]
    fields = [[f.GetName(), ogr.GetFieldTypeName(f.GetType()), ogr.GetFieldSubTypeName(f.GetSubType())] for f in defs]
    srs = layer.GetSpatialRef()
    crs = None
    crs_name = None
    if srs is not None:
        crs_name = srs.GetName()
        srs.AutoIdentifyEPSG()
        crs = (srs.GetAuthorityName(None) or "") + ":" + (srs.GetAuthorityCode(None) or "")
    features = []
    for f in layer:
        g = f.GetGeometryRef()
        features.append({"fields": [f.GetField(j) if f.IsFieldSetAndNotNull(j) else None for j in range(len(defs))],
                         "xy": [g.GetX(), g.GetY()] if g is not None else None})
    out[layer.GetName()] = {"fields": fields, "crs": crs, "crs_name": crs_name, "features": features}
print(json.dumps(out))
)";

bool have_osgeo() {
  static const bool have = [] {
    if (!fs::exists(python)) return false;
    ScratchFolder scratch;
    return test_support::run_program({python, "-c", "import osgeo.ogr"}, "", scratch.path()).status == 0;
  }();
  return have;
}

ProgramRun geoscreen(const fs::path& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), GEOSCREEN_BIN);
  return test_support::run_program(arguments, "", folder);
}

json layers_of(const fs::path& file) {
  ScratchFolder scratch;
  const ProgramRun run = test_support::run_program({python, "-c", dump_layers, file.string()}, "", scratch.path());
  EXPECT_EQ(run.status, 0) << run.err;
  return json::parse(run.out);
}

// A CSV file of plain fields (no quotes) as rows of fields, header first.
std::vector<std::vector<std::string>> csv_rows(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

std::size_t index_of(const std::vector<std::string>& header, const std::string& name) {
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

class GisLayer : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_osgeo()) GTEST_SKIP() << "python3-gdal is not installed";
  }
  // meuse, screened with R's row names as the ids, the layer in `gis`.
  fs::path screen_meuse(const std::string& gis, const std::string& name) {
    const fs::path out = scratch_.path() / name;
    const ProgramRun run = geoscreen(scratch_.path(), {meuse, "-i", "1", "--crs", "EPSG:28992", "--plots", "none",
                                                       "--gis", gis, "-o", out.string(), "-q"});
    EXPECT_EQ(run.status, 0) << run.err;
    return out;
  }
  ScratchFolder scratch_;
};

// The columns meuse's screening analyses, in table order: every numeric
// one but the ids (the row names) and the coordinates x and y.
// The element columns: the row names are the id, x and y the coordinates,
// ffreq, soil and lime category codes, landuse text.
const std::vector<std::string> meuse_columns = {"cadmium", "copper", "lead", "zinc", "elev", "dist", "om", "dist.m"};

TEST_F(GisLayer, MeuseAsAGeoPackageAgreesWithTheRunsFilesAndWithR) {
  const fs::path out = screen_meuse("samples.gpkg", "gpkg");
  const json file = layers_of(out / "samples.gpkg");
  const json& samples = file["samples"];
  EXPECT_EQ(samples["crs"], "EPSG:28992");
  ASSERT_EQ(samples["features"].size(), 155u);

  // Fields: id, then four per analysed column.
  std::vector<std::vector<std::string>> expected_fields = {{"id", "String", "None"}};
  for (const std::string& c : meuse_columns) {
    expected_fields.push_back({c, "Real", "None"});
    expected_fields.push_back({c + "_limit", "Real", "None"});
    expected_fields.push_back({c + "_class", "Integer", "None"});
    expected_fields.push_back({c + "_anomalous", "Integer", "Boolean"});
  }
  EXPECT_EQ(samples["fields"].get<std::vector<std::vector<std::string>>>(), expected_fields);

  // The thresholds table beside summary.csv's thresholds, and which decides.
  const auto summary = csv_rows(out / "summary.csv");
  std::map<std::string, std::string> chosen;
  std::map<std::pair<std::string, std::string>, double> threshold;
  for (const json& row : file["thresholds"]["features"]) {
    const auto f = row["fields"];
    if (f[4].get<int>() == 1) {
      EXPECT_EQ(chosen.count(f[0]), 0u) << "two chosen for " << f[0];
      chosen[f[0]] = f[1];
    }
    threshold[{f[0], f[1]}] = f[2].is_null() ? NAN : f[2].get<double>();
  }
  for (std::size_t r = 1; r < summary.size(); ++r) {
    const std::string& column = summary[r][0];
    if (std::find(meuse_columns.begin(), meuse_columns.end(), column) == meuse_columns.end()) continue;
    // summary.csv's field of each method.
    for (const auto& [field, method] : std::vector<std::pair<std::string, std::string>>{
             {"tukey_upper", "tukey"}, {"tukey_upper_log", "tukey-log"}, {"median_2mad", "median-2mad"},
             {"median_2mad_log", "median-2mad-log"}, {"mean_2sd", "mean-2sd"}, {"p98", "p98"}}) {
      const std::string& text = summary[r][index_of(summary[0], field)];
      const double in_summary = text.empty() ? NAN : std::stod(text);
      const double in_layer = threshold.at({column, method});
      EXPECT_TRUE(in_layer == in_summary || (std::isnan(in_layer) && std::isnan(in_summary)) ||
                  std::fabs(in_layer - in_summary) <= 1e-15 * std::fabs(in_summary))
          << column << " " << method;
    }
  }
  // The log fence where every value is positive, the fence on the values
  // where some are zero (dist holds 0).
  EXPECT_EQ(chosen.at("zinc"), "tukey-log");
  EXPECT_EQ(chosen.at("dist"), "tukey");

  // Each sample: its value as NAME.sorted.csv has it, its flag as
  // anomalies.csv has it for the chosen method, its class between the
  // class_breaks limits.
  std::map<std::pair<std::string, std::string>, std::string> listed;  // (column, id) -> exceeds
  for (const auto& row : csv_rows(out / "anomalies.csv")) listed[{row[0], row[1]}] = row[3];
  std::map<std::pair<std::string, int>, std::pair<double, double>> breaks;
  std::map<std::pair<std::string, int>, int> break_counts;
  for (const json& row : file["class_breaks"]["features"]) {
    const auto f = row["fields"];
    breaks[{f[0], f[1]}] = {f[2].is_null() ? -INFINITY : f[2].get<double>(), f[3].is_null() ? INFINITY : f[3].get<double>()};
    break_counts[{f[0], f[1]}] = f[4];
  }
  int flagged = 0;
  for (std::size_t c = 0; c < meuse_columns.size(); ++c) {
    const std::string& column = meuse_columns[c];
    std::map<std::string, double> sorted;
    for (const auto& row : csv_rows(out / (column + ".sorted.csv"))) sorted[row[0]] = row[0] == "id" ? 0 : std::stod(row[1]);
    std::map<int, int> counts;
    for (const json& feature : samples["features"]) {
      const auto f = feature["fields"];
      const std::string id = f[0];
      SCOPED_TRACE(column + " " + id);
      const json& value = f[1 + 4 * c];
      if (!sorted.count(id)) {
        EXPECT_TRUE(value.is_null());
        continue;
      }
      ASSERT_FALSE(value.is_null());
      EXPECT_EQ(value.get<double>(), sorted[id]);
      EXPECT_TRUE(f[2 + 4 * c].is_null());  // meuse has no censored value
      const int k = f[3 + 4 * c];
      ++counts[k];
      // The screening is single precision: the value as written (11.7)
      // and a limit on it from the float's hinges (11.699999809265137)
      // are one float.
      const auto [lower, upper] = breaks.at({column, k});
      const float v = static_cast<float>(value.get<double>());
      EXPECT_LT(static_cast<float>(lower), v);
      EXPECT_LE(v, static_cast<float>(upper));
      const auto it = listed.find({column, id});
      const bool above = it != listed.end() && (";" + it->second + ";").find(";" + chosen[column] + ";") != std::string::npos;
      EXPECT_EQ(f[4 + 4 * c].get<int>() == 1, above);
      flagged += above;
    }
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(break_counts.at({column, k}), counts[k]) << column << " " << k;
  }
  EXPECT_GT(flagged, 0);  // the columns with zeros have some above their fence

  // R's cuts of zinc and copper (see tests/stats/test_eda_classes.cpp):
  // 10^cut for z <- fivenum(log10(x)), and the counts of their classes.
  struct R {
    const char* column;
    std::vector<double> cuts;
    std::vector<int> counts;
  };
  const R from_r[] = {{"zinc",
                       {5.0086204317165022, 31.491377319511876, 197.99999999999991, 674.49833209578787,
                        4240.8646786058071, 26664.162632343221},
                       {0, 0, 41, 75, 39, 0, 0}},
                      {"copper",
                       {2.3076089650615099, 7.2852595146923029, 22.999999999999996, 49.497474683058336,
                        156.26648788755259, 493.3426481466268},
                       {0, 0, 40, 76, 39, 0, 0}}};
  for (const R& r : from_r) {
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(breaks.at({r.column, k}).second, r.cuts[k - 1], 1e-13 * r.cuts[k - 1]);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(break_counts.at({r.column, k}), r.counts[k - 1]) << r.column;
  }
  // The points where the table puts them: sample 1 at (181072, 333611).
  EXPECT_EQ(samples["features"][0]["fields"][0], "1");
  EXPECT_EQ(samples["features"][0]["xy"], (std::vector<double>{181072, 333611}));
}

TEST_F(GisLayer, OgrinfoReadsTheGeoPackage) {
  const fs::path out = screen_meuse("samples.gpkg", "ogrinfo");
  if (!fs::exists("/usr/bin/ogrinfo")) GTEST_SKIP() << "gdal-bin is not installed";
  const ProgramRun run =
      test_support::run_program({"/usr/bin/ogrinfo", "-al", "-so", (out / "samples.gpkg").string()}, "", out);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* expected : {"Layer name: samples", "Geometry: Point", "Feature Count: 155", "ID[\"EPSG\",28992]",
                               "zinc_class: Integer", "zinc_anomalous: Integer(Boolean)", "Layer name: thresholds",
                               "Feature Count: 56", "Layer name: class_breaks"})
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected;
}

// The other formats: the same points and fields (a Shapefile's cut to ten
// characters), the reference system, no attribute tables.
TEST_F(GisLayer, GeoJsonFlatGeobufAndShapefile) {
  struct Case {
    const char* file;
    std::vector<std::string> dist_m_fields;  // dist.m's four
    std::vector<std::string> files;          // in the folder
  };
  const Case cases[] = {
      {"meuse.geojson", {"dist.m", "dist.m_limit", "dist.m_class", "dist.m_anomalous"}, {"meuse.geojson"}},
      {"meuse.fgb", {"dist.m", "dist.m_limit", "dist.m_class", "dist.m_anomalous"}, {"meuse.fgb"}},
      // cadmium_l etc. fit; dist.m's short name dist.m_l; the cut names stay
      // apart from each other (dist is dist, dist.m is dist.m).
      {"meuse.shp", {"dist.m", "dist.m_l", "dist.m_c", "dist.m_a"}, {"meuse.shp", "meuse.shx", "meuse.dbf", "meuse.prj"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path out = screen_meuse(c.file, std::string("other-") + c.file);
    for (const std::string& name : c.files) EXPECT_TRUE(fs::exists(out / name)) << name;
    EXPECT_FALSE(fs::exists(out / "samples.gpkg"));
    const json file = layers_of(out / c.file);
    ASSERT_EQ(file.size(), 1u);
    const json& layer = file.begin().value();
    EXPECT_EQ(layer["crs"], "EPSG:28992");
    ASSERT_EQ(layer["features"].size(), 155u);
    std::vector<std::string> names;
    for (const json& f : layer["fields"]) names.push_back(f[0]);
    ASSERT_EQ(names.size(), 1 + 4 * meuse_columns.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()), c.dist_m_fields);
    for (const std::string& name : names) {
      if (std::string(c.file).ends_with(".shp")) {
        EXPECT_LE(name.size(), 10u) << name;
      }
    }
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // Sample 1 at (181072, 333611), wherever a spatial index put it.
    const auto first = std::find_if(layer["features"].begin(), layer["features"].end(),
                                    [](const json& f) { return f["fields"][0] == "1"; });
    ASSERT_NE(first, layer["features"].end());
    EXPECT_EQ((*first)["xy"], (std::vector<double>{181072, 333611}));
  }
}

TEST_F(GisLayer, ShapefileNamesCutToTenCharactersStayApart) {
  const fs::path table = scratch_.write("long.csv",
                                        "x,y,potassium_total,potassium_totally\n1,1,5,6\n2,3,7,8\n3,2,9,10\n4,4,11,12\n");
  const fs::path out = scratch_.path() / "long";
  const ProgramRun run = geoscreen(scratch_.path(), {table.string(), "--gis", "s.shp", "--plots", "none", "-o", out.string(), "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json file = layers_of(out / "s.shp");
  std::vector<std::string> names;
  for (const json& f : file.begin().value()["fields"]) names.push_back(f[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "potassium_", "potassiu_l", "potassiu_c", "potassiu_a", "potassi2",
                                             "potassi2_l", "potassi2_c", "potassi2_a"}));
  EXPECT_EQ(file.begin().value()["crs"], nullptr);  // no --crs: an undefined system
}

// ---------------------------------------------------------- spatial index

// A GeoPackage's spatial index, read back through SQLite (Python's sqlite3)
// and GDAL: SQLite's own check of the R-tree's structure; each point's box
// as SQLite's R-tree module stores it when given the point; GDAL's spatial
// filter on each rectangle of argv[2] against the points inside it; and,
// after an edit through GDAL (a point added, sample 1's point deleted), the
// check again and the filter around both.
constexpr const char* check_index = R"py(
import json, sqlite3, sys
from osgeo import ogr
ogr.UseExceptions()
path, rects = sys.argv[1], json.loads(sys.argv[2])
def rtree(path):
    db = sqlite3.connect(path)
    check = db.execute("SELECT rtreecheck('rtree_samples_geom')").fetchone()[0]
    rows = db.execute("SELECT * FROM rtree_samples_geom ORDER BY id").fetchall()
    db.close()
    return check, rows
def inside(layer, x0, y0, x1, y1):
    layer.SetSpatialFilterRect(x0, y0, x1, y1)
    fids = sorted(f.GetFID() for f in layer)
    layer.SetSpatialFilter(None)
    return fids
out = {}
out["check"], stored = rtree(path)
ds = ogr.Open(path)
layer = ds.GetLayer("samples")
out["fast_filter"] = bool(layer.TestCapability(ogr.OLCFastSpatialFilter))
points = {f.GetFID(): (f.GetGeometryRef().GetX(), f.GetGeometryRef().GetY()) for f in layer}
ref = sqlite3.connect(":memory:")
ref.execute("CREATE VIRTUAL TABLE r USING rtree(id, minx, maxx, miny, maxy)")
ref.executemany("INSERT INTO r VALUES (?, ?, ?, ?, ?)", [(i, x, x, y, y) for i, (x, y) in points.items()])
out["entries"] = len(stored)
out["same_boxes"] = ref.execute("SELECT * FROM r ORDER BY id").fetchall() == stored
out["rects"] = [[inside(layer, *r) == sorted(i for i, (x, y) in points.items()
                                              if r[0] <= x <= r[2] and r[1] <= y <= r[3]), r] for r in rects]
ds = None
ds = ogr.Open(path, update=1)
layer = ds.GetLayer("samples")
f = ogr.Feature(layer.GetLayerDefn())
f.SetGeometry(ogr.CreateGeometryFromWkt("POINT (5000 5000)"))
layer.CreateFeature(f)
added = f.GetFID()
x, y = points[1]
layer.DeleteFeature(1)
out["after_edit"] = [inside(layer, 4999, 4999, 5001, 5001) == [added],
                     1 not in inside(layer, x - 1e-3, y - 1e-3, x + 1e-3, y + 1e-3)]
ds = None
out["check_after_edit"] = rtree(path)[0]
print(json.dumps(out))
)py";

// `n` samples on a jittered grid of 40 columns across x = 0 and y = 0,
// every 7th on the place of the one before it.
std::string grid_table(int n) {
  std::string text = "id,x,y,Zn\n";
  for (int i = 0; i < n; ++i) {
    const int j = i - (i % 7 == 6 ? 1 : 0);
    const double x = -1000.0 + 37.5 * (j % 40) + 9 * std::sin(j), y = -500.0 + 41.25 * (j / 40) + 7 * std::cos(1.3 * j);
    char row[96];
    std::snprintf(row, sizeof row, "S%d,%.3f,%.3f,%.3f\n", i, x, y, std::exp(3 + std::sin(0.7 * i)));
    text += row;
  }
  return text;
}

// A node of the index holds up to 51 points or nodes (with SQLite's
// 4096-byte pages): the tree is a lone root leaf up to 51 points, two
// levels up to 51 x 51 = 2601, then three.
TEST_F(GisLayer, TheSpatialIndexFindsEveryPointAndStaysRightOnEdits) {
  const std::vector<std::vector<double>> rects = {
      {-2000, -2000, 2000, 2000},  // everything
      {-1000, -500, -700, -300},   // the grid's corner
      {-400.5, -1000, 20.25, 1e4}, // a strip across the grid
      {-5, -5, 5, 5},              // around the origin
      {3000, 3000, 4000, 4000},    // nothing
  };
  for (const int n : {2, 51, 52, 2601, 2602, 6000}) {
    const fs::path table = scratch_.write("grid.csv", grid_table(n));
    const fs::path out = scratch_.path() / ("grid" + std::to_string(n));
    const ProgramRun run = geoscreen(scratch_.path(), {table.string(), "-i", "id", "--plots", "none", "--sorted",
                                                       "none", "-o", out.string(), "-q"});
    ASSERT_EQ(run.status, 0) << n << ": " << run.err;
    ScratchFolder scratch;
    const ProgramRun check = test_support::run_program(
        {python, "-c", check_index, (out / "samples.gpkg").string(), json(rects).dump()}, "", scratch.path());
    ASSERT_EQ(check.status, 0) << n << ": " << check.err;
    const json result = json::parse(check.out);
    EXPECT_EQ(result["check"], "ok") << n;
    EXPECT_TRUE(result["fast_filter"]) << n;
    EXPECT_EQ(result["entries"], n);
    EXPECT_TRUE(result["same_boxes"]) << n;
    for (const json& rect : result["rects"]) EXPECT_TRUE(rect[0]) << n << " points, rectangle " << rect[1];
    EXPECT_EQ(result["after_edit"], (std::vector<bool>{true, true})) << n;
    EXPECT_EQ(result["check_after_edit"], "ok") << n;
  }
}

// ---------------------------------------------------------------- faults

const std::string soil_without_coordinates = "sample,Cu,Zn\nA,1,5\nB,2,6\nC,3,7\nD,40,8\nE,5,9\n";

TEST(GisFaults, NoCoordinatesNoMapNoLayerNoWord) {
  ScratchFolder scratch;
  const fs::path table = scratch.write("soil.csv", soil_without_coordinates);
  const ProgramRun run = geoscreen(scratch.path(), {table.string(), "-i", "sample", "--plots", "svg", "-o", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(scratch.path() / "out/samples.gpkg"));
  EXPECT_FALSE(fs::exists(scratch.path() / "out/Cu-0.svg"));
  EXPECT_TRUE(fs::exists(scratch.path() / "out/Cu-1.svg"));
}

TEST(GisFaults, ABadCrsIsAUsageErrorAndNothingIsWritten) {
  ScratchFolder scratch;
  const fs::path table = scratch.write("t.csv", "id,x,y,Cu\nA,1,2,3\nB,2,3,4\nC,3,1,5\n");
  for (const char* crs : {"EPSG:999999", "not a system", ""}) {
    const ProgramRun run = geoscreen(scratch.path(), {table.string(), "--crs", crs, "-o", "out"});
    EXPECT_EQ(run.status, 2) << crs;
    EXPECT_NE(run.err.find("--crs"), std::string::npos) << run.err;
    // The hint on a line of its own, not an escaped line break.
    EXPECT_NE(run.err.find("\nRun 'geoscreen --help' for the options.\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("^J"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(scratch.path() / "out")) << crs;
  }
}

TEST(GisFaults, TheMapPageIsFirstOfEachColumnsPages) {
  ScratchFolder scratch;
  // 500 is above the log fence (hinges 3 and 5: 5^2.5 / 3^1.5 = 10.76).
  const fs::path table =
      scratch.write("t.csv", "id,lon,lat,Cu\nA,8.1,47.2,3\nB,8.2,47.3,4\nC,8.3,47.1,5\nD,8.4,47.0,4\nE,8.0,47.1,3\nF,8.2,47.2,500\n");
  const ProgramRun run = geoscreen(scratch.path(), {table.string(), "--plots", "png", "--dpi", "20", "-o", "out", "-q"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (int page = 0; page <= 3; ++page) EXPECT_TRUE(fs::exists(scratch.path() / ("out/Cu-" + std::to_string(page) + ".png")));
  EXPECT_FALSE(fs::exists(scratch.path() / "out/Cu-4.png"));
  // The map read back: a PNG of the page's size at 20 dots per inch.
  std::ifstream png(scratch.path() / "out/Cu-0.png", std::ios::binary);
  std::string head(24, '\0');
  png.read(head.data(), 24);
  EXPECT_EQ(head.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const auto big_endian = [&](std::size_t at) {
    return (unsigned(static_cast<unsigned char>(head[at])) << 24) | (unsigned(static_cast<unsigned char>(head[at + 1])) << 16) |
           (unsigned(static_cast<unsigned char>(head[at + 2])) << 8) | unsigned(static_cast<unsigned char>(head[at + 3]));
  };
  EXPECT_EQ(big_endian(16), 220u);
  EXPECT_EQ(big_endian(20), 170u);
  // The report: the map is the column's first picture, the one in the
  // anomalies' red (0xD7191C as cairo writes it, to three decimals in the
  // report), which no other page uses.
  const ProgramRun html = geoscreen(scratch.path(), {table.string(), "--html", "--plots", "none", "-o", "html", "-q"});
  ASSERT_EQ(html.status, 0) << html.err;
  const std::string report = scratch.read("html/report.html");
  const std::size_t first = report.find("<figure class=\"page\">");
  const std::size_t second = report.find("<figure class=\"page\">", first + 1);
  ASSERT_NE(second, std::string::npos);
  const std::string red = "rgb(84.314%,9.804%,10.98%)";
  EXPECT_NE(report.substr(first, second - first).find(red), std::string::npos);
  EXPECT_EQ(report.find(red, second), std::string::npos);
}

TEST_F(GisLayer, AMissingCoordinateLeavesTheRowOffTheMapAndTheLayerWithANote) {
  const fs::path table = scratch_.write("t.csv", "id,x,y,Cu\nA,1,2,3\nB,,3,4\nC,3,1,5\nD,4,NA,6\nE,2,2,7\n");
  const ProgramRun run = geoscreen(scratch_.path(), {table.string(), "-i", "id", "--plots", "none", "-o", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("2 rows without both x and y: not on the maps and the layer"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--crs names it"), std::string::npos) << run.err;
  const json file = layers_of(scratch_.path() / "out/samples.gpkg");
  std::vector<std::string> ids;
  for (const json& f : file["samples"]["features"]) ids.push_back(f["fields"][0]);
  EXPECT_EQ(ids, (std::vector<std::string>{"A", "C", "E"}));
  // Projected coordinates in no named system: the GeoPackage's undefined
  // Cartesian one, not its undefined geographic one (degrees).
  EXPECT_EQ(file["samples"]["crs_name"], "Undefined Cartesian SRS");
  // Cu is screened on all five rows.
  EXPECT_NE(scratch_.read("out/summary.csv").find("\nCu,5,"), std::string::npos);
}

TEST(GisFaults, ACoordinateColumnOfTextIsNoCoordinate) {
  ScratchFolder scratch;
  const fs::path table = scratch.write("t.csv", "id,x,y,Cu\nA,1,2,3\nB,2,north,4\nC,3,1,5\n");
  const ProgramRun run = geoscreen(scratch.path(), {table.string(), "-i", "id", "--plots", "svg", "-o", "out"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("t.csv:3:y: \"north\" is not a coordinate; x and y are no coordinates: no map"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(scratch.path() / "out/samples.gpkg"));
  EXPECT_FALSE(fs::exists(scratch.path() / "out/Cu-0.svg"));
  // Named with --x and --y, it is the table's error.
  const ProgramRun named = geoscreen(scratch.path(), {table.string(), "--x", "x", "--y", "y", "-o", "named"});
  EXPECT_EQ(named.status, 2);
  EXPECT_NE(named.err.find("t.csv:3:y: \"north\" is not a coordinate"), std::string::npos) << named.err;
  EXPECT_FALSE(fs::exists(scratch.path() / "named"));
}

TEST(GisFaults, GisOptionWordsAreChecked) {
  ScratchFolder scratch;
  const fs::path table = scratch.write("t.csv", "id,x,y,Cu\nA,1,2,3\nB,2,3,4\nC,3,1,5\n");
  for (const char* gis : {"samples.kml", "sub/samples.gpkg", "samples"}) {
    const ProgramRun run = geoscreen(scratch.path(), {table.string(), "--gis", gis, "-o", "out"});
    EXPECT_EQ(run.status, 2) << gis;
    EXPECT_FALSE(fs::exists(scratch.path() / "out")) << gis;
  }
  const ProgramRun only_x = geoscreen(scratch.path(), {table.string(), "--x", "x", "-o", "out"});
  EXPECT_EQ(only_x.status, 2);
  const ProgramRun none = geoscreen(scratch.path(), {table.string(), "--gis", "none", "--plots", "none", "-o", "none", "-q"});
  EXPECT_EQ(none.status, 0);
  EXPECT_FALSE(fs::exists(scratch.path() / "none/samples.gpkg"));
}

}  // namespace
