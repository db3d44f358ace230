#include "geoscreen/gis_layer.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>

#include "geoscreen/gdal_errors.h"
#include "geoscreen/gis_module.h"
#include "geoscreen/output_folder.h"

namespace geoscreen {

namespace {

const char* driver_name(GisFormat format) {
  switch (format) {
    case GisFormat::geopackage: return "GPKG";
    case GisFormat::geojson: return "GeoJSON";
    case GisFormat::flatgeobuf: return "FlatGeobuf";
    case GisFormat::shapefile: return "ESRI Shapefile";
    case GisFormat::csv: return "CSV";
  }
  return "GPKG";
}


[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what) {
  std::string why = CPLGetLastErrorMsg();
  throw OutputError(path.filename().string() + ": " + what + (why.empty() ? "" : ": " + why));
}

struct CloseDataset {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<GDALDataset, CloseDataset>;

struct Field {
  std::string name;
  OGRFieldType type;
  OGRFieldSubType subtype = OFSTNone;
};

Field field(const std::string& name, OGRFieldType type, OGRFieldSubType subtype = OFSTNone) {
  return {name, type, subtype};
}

void create_fields(OGRLayer& layer, const std::vector<Field>& fields, const std::filesystem::path& path) {
  for (const Field& f : fields) {
    OGRFieldDefn definition(f.name.c_str(), f.type);
    definition.SetSubType(f.subtype);
    if (layer.CreateField(&definition) != OGRERR_NONE) fail(path, "cannot make the field " + f.name);
  }
}

void add_feature(OGRLayer& layer, OGRFeature& feature, const std::filesystem::path& path) {
  feature.SetFID(OGRNullFID);
  if (layer.CreateFeature(&feature) != OGRERR_NONE) fail(path, "cannot write a feature");
}

void set_number(OGRFeature& feature, int index, double v) {
  if (std::isnan(v))
    feature.SetFieldNull(index);
  else
    feature.SetField(index, v);
}

// A sample's four fields of a column; NaN and 0 and -1 stand for null.
struct ColumnFields {
  double value, limit;
  int eda_class;  // 1 to 7, 0 without a value
  int anomalous;  // 0 or 1, -1 when not known
};

ColumnFields column_fields(const ColumnMap& c, std::size_t p) {
  // Not known for a sample without a value; never for a censored one.
  const bool known = c.eda_class[p] != 0 || c.censored[p] != 0;
  return {c.value[p], c.limit[p], int{c.eda_class[p]}, known ? int{c.anomalous[p]} : -1};
}

// The samples layer as made: its table's names, its fields' names (the
// id's first), and the columns whose four fields follow the id, in order.
struct SamplesLayer {
  std::string table, geometry, fid;
  std::vector<std::string> fields;
  std::vector<const ColumnMap*> columns;
  bool crs_defined = false;
};

// The samples layer and its fields, without features. A GeoPackage's
// rows and spatial index are written by write_geopackage_samples.
std::pair<OGRLayer*, SamplesLayer> make_samples_layer(GDALDataset& dataset, const std::filesystem::path& path,
                                                      const SampleMaps& maps, GisFormat format) {
  OGRSpatialReference srs;
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  const char* const crs_options[] = {"ALLOW_NETWORK_ACCESS=NO", nullptr};
  const bool defined = maps.points.crs.defined() &&
                       srs.SetFromUserInput(maps.points.crs.definition.c_str(), crs_options) == OGRERR_NONE;
  char** options = nullptr;
  if (format == GisFormat::csv) options = CSLSetNameValue(options, "GEOMETRY", "AS_XY");
  if (format == GisFormat::geopackage) options = CSLSetNameValue(options, "SPATIAL_INDEX", "NO");
  OGRLayer* layer = dataset.CreateLayer("samples", defined ? &srs : nullptr, wkbPoint, options);
  CSLDestroy(options);
  if (layer == nullptr) fail(path, "cannot make the layer samples");

  const std::vector<std::string> names = layer_field_names(maps, format);
  std::vector<Field> fields{field(names[0], OFTString)};
  std::vector<const ColumnMap*> columns;
  for (const ColumnMap& column : maps.columns) {
    if (column.value.empty() && column.eda_class.empty()) continue;
    const std::size_t at = fields.size();
    fields.push_back(field(names[at], OFTReal));
    fields.push_back(field(names[at + 1], OFTReal));
    fields.push_back(field(names[at + 2], OFTInteger));
    fields.push_back(field(names[at + 3], OFTInteger, OFSTBoolean));
    columns.push_back(&column);
  }
  create_fields(*layer, fields, path);
  // A GeoPackage's table now, ahead of the attribute tables, as when GDAL
  // writes the features.
  if (format == GisFormat::geopackage && layer->SyncToDisk() != OGRERR_NONE)
    fail(path, "cannot make the layer samples");
  return {layer, SamplesLayer{"samples", layer->GetGeometryColumn(), layer->GetFIDColumn(), names, columns, defined}};
}

// A feature per point, through GDAL.
void write_features(GDALDataset& dataset, OGRLayer& layer, const std::filesystem::path& path, const MapPoints& points,
                    const SamplesLayer& samples) {
  const bool transaction = dataset.StartTransaction() == OGRERR_NONE;
  OGRFeature feature(layer.GetLayerDefn());
  for (std::size_t p = 0; p < points.size(); ++p) {
    feature.SetField(0, points.ids[p].c_str());
    int index = 1;
    for (const ColumnMap* c : samples.columns) {
      const ColumnFields f = column_fields(*c, p);
      set_number(feature, index, f.value);
      set_number(feature, index + 1, f.limit);
      if (f.eda_class == 0)
        feature.SetFieldNull(index + 2);
      else
        feature.SetField(index + 2, f.eda_class);
      if (f.anomalous < 0)
        feature.SetFieldNull(index + 3);
      else
        feature.SetField(index + 3, f.anomalous);
      index += 4;
    }
    OGRPoint point(points.x[p], points.y[p]);
    feature.SetGeometry(&point);
    add_feature(layer, feature, path);
  }
  if (transaction && dataset.CommitTransaction() != OGRERR_NONE) fail(path, "cannot write the layer samples");
}

// A table of attributes only, in the same dataset.
OGRLayer& attribute_table(GDALDataset& dataset, const char* name, const std::vector<Field>& fields,
                          const std::filesystem::path& path) {
  OGRLayer* layer = dataset.CreateLayer(name, nullptr, wkbNone, nullptr);
  if (layer == nullptr) fail(path, std::string("cannot make the table ") + name);
  create_fields(*layer, fields, path);
  return *layer;
}

void write_thresholds(GDALDataset& dataset, const std::filesystem::path& path,
                      const std::vector<ThresholdRow>& rows) {
  OGRLayer& layer = attribute_table(
      dataset, "thresholds",
      {field("column", OFTString), field("method", OFTString), field("value", OFTReal),
       field("anomalies", OFTInteger64), field("chosen", OFTInteger, OFSTBoolean)},
      path);
  OGRFeature feature(layer.GetLayerDefn());
  for (const ThresholdRow& row : rows) {
    feature.SetField(0, row.column.c_str());
    feature.SetField(1, row.method.c_str());
    if (row.value) {
      feature.SetField(2, *row.value);
      feature.SetField(3, static_cast<GIntBig>(row.anomalies));
    } else {
      feature.SetFieldNull(2);
      feature.SetFieldNull(3);
    }
    feature.SetField(4, int{row.chosen});
    add_feature(layer, feature, path);
  }
}

void write_class_breaks(GDALDataset& dataset, const std::filesystem::path& path, const SampleMaps& maps) {
  OGRLayer& layer = attribute_table(dataset, "class_breaks",
                                    {field("column", OFTString), field("class", OFTInteger), field("lower", OFTReal),
                                     field("upper", OFTReal), field("count", OFTInteger)},
                                    path);
  OGRFeature feature(layer.GetLayerDefn());
  for (const ColumnMap& column : maps.columns) {
    if (column.eda_class.empty()) continue;
    for (int k = 1; k <= stats::eda_classes; ++k) {
      feature.SetField(0, column.column.c_str());
      feature.SetField(1, k);
      set_number(feature, 2, k == 1 ? NAN : column.cuts.value(k - 2));
      set_number(feature, 3, k == stats::eda_classes ? NAN : column.cuts.value(k - 1));
      feature.SetField(4, column.class_counts[static_cast<std::size_t>(k - 1)]);
      add_feature(layer, feature, path);
    }
  }
}

}  // namespace

namespace {

// A GeoPackage's samples: GDAL makes the file, the layer and its fields
// and the attribute tables; the rows and the spatial index are written
// here through SQLite, into that file once GDAL has closed it. At 10^5
// points x 80 fields GDAL 3.6 took about 2 s: as long again as SQLite's
// own work in its checks and copies of each feature, and a second more to
// fill the index at close, one point at a time through SQLite's R-tree
// module. Here the rows are bound straight from the maps' columns, as
// GDAL binds them, and the index is made in one pass: the points sorted
// along a Hilbert curve, cut into full nodes level by level and written
// into the R-tree's own tables in SQLite's node format, with the
// extension row and the triggers GDAL writes, so that readers and later
// edits see the file GDAL would have made.

// A cell of a node: a point's FID (in a leaf) or a child node's number,
// and the box around it in the floats the R-tree keeps, rounded outwards.
struct Cell {
  std::int64_t id;
  float min_x, max_x, min_y, max_y;
};
// A node's bytes: its header, then its cells, each an 8-byte id and four
// 4-byte floats.
constexpr std::size_t node_header_bytes = 4, cell_bytes = 8 + 4 * 4;

// A coordinate as the R-tree module itself rounds it on insert (a box's
// low side down, its high side up, scaled by one part in 2^23 when the
// nearest float is on the wrong side), so the boxes are the ones SQLite
// would have stored.
constexpr double towards_zero = 1.0 - 1.0 / 8388608.0, away_from_zero = 1.0 + 1.0 / 8388608.0;
float float_below(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) > v ? static_cast<float>(v * (v < 0 ? away_from_zero : towards_zero)) : f;
}
float float_above(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) < v ? static_cast<float>(v * (v < 0 ? towards_zero : away_from_zero)) : f;
}

// The position of cell (x, y) of a 2^16 x 2^16 grid along the Hilbert
// curve that fills it: cells close on the curve are close on the map.
std::uint64_t hilbert_position(std::uint32_t x, std::uint32_t y) {
  std::uint64_t position = 0;
  for (std::uint32_t half = 1u << 15; half > 0; half >>= 1) {
    const std::uint32_t right = (x & half) != 0 ? 1 : 0, up = (y & half) != 0 ? 1 : 0;
    position += std::uint64_t{half} * half * ((3 * right) ^ up);
    if (up == 0) {  // the quadrant turns so that the curve runs on through it
      if (right == 1) {
        x = (half - 1) - (x & (half - 1));
        y = (half - 1) - (y & (half - 1));
      }
      std::swap(x, y);
    }
  }
  return position;
}

// The points' cells, in the Hilbert order of the points on a grid over
// their extent.
std::vector<Cell> leaf_cells(const MapPoints& points, const std::vector<std::int64_t>& fids) {
  std::vector<Cell> cells(points.size());
  double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (std::size_t p = 0; p < points.size(); ++p) {
    const double x = points.x[p], y = points.y[p];
    cells[p] = {fids[p], float_below(x), float_above(x), float_below(y), float_above(y)};
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  const auto grid = [](double v, double low, double high) {
    const double at = high > low ? (v - low) / (high - low) * 65535.0 : 0.0;
    return static_cast<std::uint32_t>(std::clamp(at, 0.0, 65535.0));
  };
  std::vector<std::uint64_t> position(points.size());
  for (std::size_t p = 0; p < points.size(); ++p)
    position[p] = hilbert_position(grid(points.x[p], x0, x1), grid(points.y[p], y0, y1));
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return position[a] < position[b]; });
  std::vector<Cell> sorted;
  sorted.reserve(cells.size());
  for (const std::size_t p : order) sorted.push_back(cells[p]);
  return sorted;
}

// The R-tree's tables: each node's bytes, which node holds each point,
// and each node's parent (the root, node 1, has none).
struct PackedTree {
  std::vector<std::pair<std::int64_t, std::vector<unsigned char>>> nodes;
  std::vector<std::pair<std::int64_t, std::int64_t>> leaf_of, parent_of;
};

void append_big_endian(std::vector<unsigned char>& bytes, std::uint64_t value, int count) {
  for (int b = count - 1; b >= 0; --b) bytes.push_back(static_cast<unsigned char>((value >> (8 * b)) & 0xff));
}

// SQLite's node: the tree's depth (in the root only) and the cell count
// as 2-byte big-endian numbers, then per cell its 8-byte id and its four
// big-endian floats, and zeros to the node's size.
std::vector<unsigned char> node_bytes(std::size_t size, int depth, const Cell* cells, std::size_t count) {
  std::vector<unsigned char> bytes;
  bytes.reserve(size);
  append_big_endian(bytes, static_cast<std::uint64_t>(depth), 2);
  append_big_endian(bytes, count, 2);
  for (std::size_t c = 0; c < count; ++c) {
    append_big_endian(bytes, static_cast<std::uint64_t>(cells[c].id), 8);
    for (const float v : {cells[c].min_x, cells[c].max_x, cells[c].min_y, cells[c].max_y})
      append_big_endian(bytes, std::bit_cast<std::uint32_t>(v), 4);
  }
  bytes.resize(size, 0);
  return bytes;
}

// Packs the cells, in order, into nodes of `node_size` bytes: each level
// cut into as few nodes as hold it, of even counts, until one node, the
// root, holds the top level.
PackedTree pack_tree(std::vector<Cell> level, std::size_t node_size) {
  const std::size_t most = (node_size - node_header_bytes) / cell_bytes;
  PackedTree tree;
  std::int64_t next_node = 2;
  int depth = 0;
  for (; level.size() > most; ++depth) {
    const std::size_t count = (level.size() + most - 1) / most;
    std::vector<Cell> above;
    above.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
      const std::size_t begin = level.size() * n / count, end = level.size() * (n + 1) / count;
      const std::int64_t node = next_node++;
      Cell box{node, level[begin].min_x, level[begin].max_x, level[begin].min_y, level[begin].max_y};
      for (std::size_t c = begin; c < end; ++c) {
        box.min_x = std::min(box.min_x, level[c].min_x), box.max_x = std::max(box.max_x, level[c].max_x);
        box.min_y = std::min(box.min_y, level[c].min_y), box.max_y = std::max(box.max_y, level[c].max_y);
        (depth == 0 ? tree.leaf_of : tree.parent_of).emplace_back(level[c].id, node);
      }
      tree.nodes.emplace_back(node, node_bytes(node_size, 0, &level[begin], end - begin));
      above.push_back(box);
    }
    level = std::move(above);
  }
  for (const Cell& cell : level) (depth == 0 ? tree.leaf_of : tree.parent_of).emplace_back(cell.id, 1);
  tree.nodes.emplace_back(1, node_bytes(node_size, depth, level.data(), level.size()));
  // The points' rows go in FID order: appended, not inserted, into their table.
  std::sort(tree.leaf_of.begin(), tree.leaf_of.end());
  return tree;
}

std::string quoted(const std::string& name) {
  std::string text = "\"";
  for (const char c : name) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

std::string literal(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The SQL that makes the empty R-tree and keeps it up to date on later
// edits: the GeoPackage extension's row and triggers, word for word as
// GDAL writes them.
std::vector<std::string> index_definition(const SamplesLayer& layer, const std::string& rtree) {
  const std::string t = quoted(layer.table), g = quoted(layer.geometry), i = quoted(layer.fid), r = quoted(rtree);
  const std::string values = " VALUES (NEW." + i + ",ST_MinX(NEW." + g + "), ST_MaxX(NEW." + g + "),ST_MinY(NEW." + g +
                             "), ST_MaxY(NEW." + g + ")); END";
  auto named = [&](const std::string& suffix) { return "CREATE TRIGGER " + quoted(rtree + "_" + suffix); };
  return {
      "CREATE VIRTUAL TABLE " + r + " USING rtree(id, minx, maxx, miny, maxy)",
      "CREATE TABLE IF NOT EXISTS gpkg_extensions (table_name TEXT,column_name TEXT,extension_name TEXT NOT "
      "NULL,definition TEXT NOT NULL,scope TEXT NOT NULL,CONSTRAINT ge_tce UNIQUE (table_name, column_name, "
      "extension_name))",
      "INSERT INTO gpkg_extensions (table_name,column_name,extension_name,definition,scope) VALUES (" +
          literal(layer.table) + ", " + literal(layer.geometry) +
          ", 'gpkg_rtree_index', 'http://www.geopackage.org/spec120/#extension_rtree', 'write-only')",
      named("insert") + " AFTER INSERT ON " + t + " WHEN (new." + g + " NOT NULL AND NOT ST_IsEmpty(NEW." + g +
          ")) BEGIN INSERT OR REPLACE INTO " + r + values,
      named("update1") + " AFTER UPDATE OF " + g + " ON " + t + " WHEN OLD." + i + " = NEW." + i + " AND (NEW." + g +
          " NOTNULL AND NOT ST_IsEmpty(NEW." + g + ")) BEGIN INSERT OR REPLACE INTO " + r + values,
      named("update2") + " AFTER UPDATE OF " + g + " ON " + t + " WHEN OLD." + i + " = NEW." + i + " AND (NEW." + g +
          " ISNULL OR ST_IsEmpty(NEW." + g + ")) BEGIN DELETE FROM " + r + " WHERE id = OLD." + i + "; END",
      named("update3") + " AFTER UPDATE ON " + t + " WHEN OLD." + i + " != NEW." + i + " AND (NEW." + g +
          " NOTNULL AND NOT ST_IsEmpty(NEW." + g + ")) BEGIN DELETE FROM " + r + " WHERE id = OLD." + i +
          "; INSERT OR REPLACE INTO " + r + values,
      named("update4") + " AFTER UPDATE ON " + t + " WHEN OLD." + i + " != NEW." + i + " AND (NEW." + g +
          " ISNULL OR ST_IsEmpty(NEW." + g + ")) BEGIN DELETE FROM " + r + " WHERE id IN (OLD." + i + ", NEW." + i +
          "); END",
      named("delete") + " AFTER DELETE ON " + t + " WHEN old." + g + " NOT NULL BEGIN DELETE FROM " + r +
          " WHERE id = OLD." + i + "; END",
  };
}

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinishStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinishStatement>;

// The file GDAL has written and closed, opened again for the samples.
class GeoPackageFile {
 public:
  explicit GeoPackageFile(const std::filesystem::path& path) : path_(path) {
    sqlite3* db = nullptr;
    // One thread uses the connection: no lock around each call (two for
    // each of the millions of values bound).
    const int status = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(db);
    if (status != SQLITE_OK) failed("cannot open the file again");
    // The file is in the staging folder, which the run syncs and puts in
    // place whole or not at all: a journal and syncs of its own would
    // guard nothing.
    run("PRAGMA journal_mode = OFF");
    run("PRAGMA synchronous = OFF");
  }
  void run(const std::string& sql) {
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      failed("cannot write the samples");
  }
  Statement prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      failed("cannot write the samples");
    return Statement(statement);
  }
  // Runs a statement, then makes it ready for its next values.
  void step(sqlite3_stmt* statement) {
    const int status = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (status != SQLITE_DONE && status != SQLITE_ROW) failed("cannot write the samples");
  }
  std::int64_t last_row() const { return sqlite3_last_insert_rowid(db_.get()); }
  std::int64_t integer(const std::string& sql) {
    const Statement statement = prepare(sql);
    if (sqlite3_step(statement.get()) != SQLITE_ROW) failed("cannot read the file");
    return sqlite3_column_int64(statement.get(), 0);
  }
  void close() {
    if (sqlite3_close(db_.release()) != SQLITE_OK)
      throw OutputError(path_.filename().string() + ": cannot finish the file");
  }

 private:
  [[noreturn]] void failed(const std::string& what) {
    throw OutputError(path_.filename().string() + ": " + what + ": " + sqlite3_errmsg(db_.get()));
  }
  std::filesystem::path path_;
  std::unique_ptr<sqlite3, CloseDatabase> db_;
};

void insert_pairs(GeoPackageFile& file, const std::string& table,
                  const std::vector<std::pair<std::int64_t, std::int64_t>>& rows) {
  const Statement insert = file.prepare("INSERT INTO " + quoted(table) + " VALUES (?, ?)");
  for (const auto& [key, value] : rows) {
    sqlite3_bind_int64(insert.get(), 1, key);
    sqlite3_bind_int64(insert.get(), 2, value);
    file.step(insert.get());
  }
}

void append_little_endian(std::vector<unsigned char>& bytes, std::uint64_t value, int count) {
  for (int b = 0; b < count; ++b) bytes.push_back(static_cast<unsigned char>((value >> (8 * b)) & 0xff));
}

// A point as a GeoPackage geometry, as GDAL writes one: the header ("GP",
// version 0, flags 1: little-endian, no envelope; the reference system's
// id), then the point in little-endian well-known binary.
void point_geometry(std::vector<unsigned char>& bytes, std::int32_t srs, double x, double y) {
  bytes.assign({'G', 'P', 0, 1});
  append_little_endian(bytes, static_cast<std::uint32_t>(srs), 4);
  bytes.push_back(1);                 // little-endian
  append_little_endian(bytes, 1, 4);  // a point
  append_little_endian(bytes, std::bit_cast<std::uint64_t>(x), 8);
  append_little_endian(bytes, std::bit_cast<std::uint64_t>(y), 8);
}

// A row per point, with the values GDAL binds for the feature (its id as
// text, reals, integers, null for a null field); the rows' FIDs in order.
std::vector<std::int64_t> insert_rows(GeoPackageFile& file, const SamplesLayer& layer, const MapPoints& points,
                                      std::int32_t srs) {
  std::string columns = quoted(layer.geometry), values = "?";
  for (const std::string& name : layer.fields) columns += ", " + quoted(name), values += ", ?";
  std::vector<unsigned char> geometry;  // bound as it is, so it outlives the statement
  const Statement insert =
      file.prepare("INSERT INTO " + quoted(layer.table) + " (" + columns + ") VALUES (" + values + ")");
  sqlite3_stmt* row = insert.get();
  std::vector<std::int64_t> fids;
  fids.reserve(points.size());
  for (std::size_t p = 0; p < points.size(); ++p) {
    point_geometry(geometry, srs, points.x[p], points.y[p]);
    sqlite3_bind_blob(row, 1, geometry.data(), static_cast<int>(geometry.size()), SQLITE_STATIC);
    sqlite3_bind_text(row, 2, points.ids[p].c_str(), -1, SQLITE_STATIC);
    int at = 3;
    const auto real = [&](double v) {
      std::isnan(v) ? sqlite3_bind_null(row, at++) : sqlite3_bind_double(row, at++, v);
    };
    const auto integer = [&](int v, bool null) {
      null ? sqlite3_bind_null(row, at++) : sqlite3_bind_int(row, at++, v);
    };
    for (const ColumnMap* c : layer.columns) {
      const ColumnFields f = column_fields(*c, p);
      real(f.value);
      real(f.limit);
      integer(f.eda_class, f.eda_class == 0);
      integer(f.anomalous, f.anomalous < 0);
    }
    file.step(row);
    fids.push_back(file.last_row());
  }
  return fids;
}

void add_spatial_index(GeoPackageFile& file, const std::filesystem::path& path, const SamplesLayer& layer,
                       const MapPoints& points, const std::vector<std::int64_t>& fids) {
  const std::string rtree = "rtree_" + layer.table + "_" + layer.geometry;
  for (const std::string& sql : index_definition(layer, rtree)) file.run(sql);
  // The node size SQLite chose for the file's pages, from the empty root.
  const auto node_size = static_cast<std::size_t>(
      file.integer("SELECT length(data) FROM " + quoted(rtree + "_node") + " WHERE nodeno = 1"));
  // Packing needs room for two cells a node.
  if (node_size < node_header_bytes + 2 * cell_bytes)
    throw OutputError(path.filename().string() + ": cannot write the index: its nodes are too small");
  const PackedTree tree = pack_tree(leaf_cells(points, fids), node_size);
  const Statement node = file.prepare("INSERT OR REPLACE INTO " + quoted(rtree + "_node") + " VALUES (?, ?)");
  for (const auto& [number, bytes] : tree.nodes) {
    sqlite3_bind_int64(node.get(), 1, number);
    sqlite3_bind_blob(node.get(), 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    file.step(node.get());
  }
  insert_pairs(file, rtree + "_rowid", tree.leaf_of);
  insert_pairs(file, rtree + "_parent", tree.parent_of);
}

// The samples' rows, their count and extent, and the spatial index, into
// the empty layer GDAL made, in one transaction. The table's triggers (the
// feature count's) are set aside meanwhile, as GDAL does while it writes.
void write_geopackage_samples(const std::filesystem::path& path, const SamplesLayer& layer, const MapPoints& points) {
  GeoPackageFile file(path);
  file.run("BEGIN");
  std::vector<std::pair<std::string, std::string>> triggers;  // name, SQL
  {
    const Statement select = file.prepare("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = " +
                                          literal(layer.table));
    while (sqlite3_step(select.get()) == SQLITE_ROW)
      triggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0)),
                            reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1)));
  }
  for (const auto& [name, sql] : triggers) file.run("DROP TRIGGER " + quoted(name));
  // Coordinates in no named system are the GeoPackage's undefined
  // Cartesian one (GDAL gives a layer without a system the undefined
  // geographic one, which a GIS would take for degrees).
  const std::string of_table = " WHERE lower(table_name) = lower(" + literal(layer.table) + ")";
  if (!layer.crs_defined) {
    file.run("UPDATE gpkg_geometry_columns SET srs_id = -1" + of_table);
    file.run("UPDATE gpkg_contents SET srs_id = -1" + of_table);
  }
  const auto srs = static_cast<std::int32_t>(file.integer("SELECT srs_id FROM gpkg_geometry_columns" + of_table));
  const std::vector<std::int64_t> fids = insert_rows(file, layer, points, srs);
  for (const auto& [name, sql] : triggers) file.run(sql);
  const std::string table = "lower(table_name) = lower(" + literal(layer.table) + ")";
  if (points.size() > 0) {
    file.run("UPDATE gpkg_ogr_contents SET feature_count = " + std::to_string(points.size()) + " WHERE " + table);
    const Statement extent = file.prepare("UPDATE gpkg_contents SET min_x = ?, min_y = ?, max_x = ?, max_y = ? WHERE " +
                                          table + " AND lower(data_type) = 'features'");
    const auto [x0, x1] = std::minmax_element(points.x.begin(), points.x.end());
    const auto [y0, y1] = std::minmax_element(points.y.begin(), points.y.end());
    int at = 1;
    for (const double v : {*x0, *y0, *x1, *y1}) sqlite3_bind_double(extent.get(), at++, v);
    file.step(extent.get());
  }
  add_spatial_index(file, path, layer, points, fids);
  // The commit's sync also writes out the pages GDAL left in the cache,
  // here on the layer's worker rather than in the folder's final sync.
  file.run("COMMIT");
  file.close();
}

// A GeoPackage records when each of its tables changed; with
// SOURCE_DATE_EPOCH set, that is its moment, so the same run makes the
// same bytes.
void fix_change_date() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') return;
  char* end = nullptr;
  const long long seconds = std::strtoll(epoch, &end, 10);
  if (*end != '\0' || seconds < 0) return;
  const std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (gmtime_r(&moment, &utc) == nullptr) return;
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc) == 0) return;
  CPLSetConfigOption("OGR_CURRENT_DATE", text);
}

}  // namespace

void write_gis_layer_with_gdal(const std::filesystem::path& path, const SampleMaps& maps,
                               const std::vector<ThresholdRow>& thresholds) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    GDALAllRegister();
    fix_change_date();
  });
  const std::optional<GisFormat> format = gis_format(path);
  if (!format) throw OutputError(path.filename().string() + ": not a GIS file name (.gpkg, .geojson, .fgb, .shp, .csv)");
  const QuietGdalErrors quiet;
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name(*format));
  if (driver == nullptr) throw OutputError(path.filename().string() + ": GDAL has no " + driver_name(*format) + " driver");
  // GeoPackage 1.2, the version whose spatial index triggers
  // write_geopackage_samples writes (this GDAL's own choice too).
  const char* const geopackage_options[] = {"VERSION=1.2", nullptr};
  Dataset dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown,
                                 *format == GisFormat::geopackage ? geopackage_options : nullptr));
  if (!dataset) fail(path, "cannot make the file");
  const auto [layer, samples] = make_samples_layer(*dataset, path, maps, *format);
  if (*format == GisFormat::geopackage) {
    // The tables' features in one transaction: each would be its own.
    const bool transaction = dataset->StartTransaction() == OGRERR_NONE;
    write_thresholds(*dataset, path, thresholds);
    write_class_breaks(*dataset, path, maps);
    if (transaction && dataset->CommitTransaction() != OGRERR_NONE) fail(path, "cannot write the attribute tables");
  } else {
    write_features(*dataset, *layer, path, maps.points, samples);
  }
  // Closing writes what is still held, so its failure is the file's.
  GDALDataset* held = dataset.release();
  CPLErrorReset();
  GDALClose(held);
  if (CPLGetLastErrorType() >= CE_Failure) fail(path, "cannot finish the file");
  if (*format == GisFormat::geopackage) write_geopackage_samples(path, samples, maps.points);
}

}  // namespace geoscreen
