#include "geoscreen/gis_layer.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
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

// The samples layer: its fields, then a feature per point.
void write_samples(GDALDataset& dataset, const std::filesystem::path& path, const SampleMaps& maps,
                   GisFormat format) {
  const MapPoints& points = maps.points;
  OGRSpatialReference srs;
  srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  const char* const crs_options[] = {"ALLOW_NETWORK_ACCESS=NO", nullptr};
  const bool defined =
      points.crs.defined() && srs.SetFromUserInput(points.crs.definition.c_str(), crs_options) == OGRERR_NONE;
  char** options = nullptr;
  if (format == GisFormat::csv) options = CSLSetNameValue(options, "GEOMETRY", "AS_XY");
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

  // One transaction: a GeoPackage commits each feature on its own otherwise.
  const bool transaction = dataset.StartTransaction() == OGRERR_NONE;
  OGRFeature feature(layer->GetLayerDefn());
  for (std::size_t p = 0; p < points.size(); ++p) {
    feature.SetField(0, points.ids[p].c_str());
    int index = 1;
    for (const ColumnMap* c : columns) {
      set_number(feature, index, c->value[p]);
      set_number(feature, index + 1, c->limit[p]);
      if (c->eda_class[p] == 0)
        feature.SetFieldNull(index + 2);
      else
        feature.SetField(index + 2, int{c->eda_class[p]});
      // Not known for a sample without a value; never for a censored one.
      if (c->eda_class[p] == 0 && !c->censored[p])
        feature.SetFieldNull(index + 3);
      else
        feature.SetField(index + 3, int{c->anomalous[p]});
      index += 4;
    }
    OGRPoint point(points.x[p], points.y[p]);
    feature.SetGeometry(&point);
    add_feature(*layer, feature, path);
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
  Dataset dataset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!dataset) fail(path, "cannot make the file");
  write_samples(*dataset, path, maps, *format);
  if (*format == GisFormat::geopackage) {
    write_thresholds(*dataset, path, thresholds);
    write_class_breaks(*dataset, path, maps);
  }
  // Closing writes what is still held, so its failure is the file's.
  GDALDataset* held = dataset.release();
  CPLErrorReset();
  GDALClose(held);
  if (CPLGetLastErrorType() >= CE_Failure) fail(path, "cannot finish the file");
}

}  // namespace geoscreen
