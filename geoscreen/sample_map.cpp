#include "geoscreen/sample_map.h"

#include <array>
#include <cctype>
#include <charconv>
#include <type_traits>
#include <cmath>
#include <limits>
#include <string_view>

#include "stats/robust.h"

namespace geoscreen {

namespace {

constexpr double none = std::numeric_limits<double>::quiet_NaN();

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The boxplot's classes are cut on the logarithms where the default
// threshold is (every value positive, and not logarithms already), so the
// classes above the fence hold the samples the log fence calls anomalous.
stats::EdaCuts cuts_of(const ColumnAnalysis& analysis) {
  const bool log = !analysis.log10 && !analysis.sorted_values.empty() && analysis.sorted_values.front() > 0;
  return stats::eda_cuts(log ? stats::tukey_hinges_log(analysis.sorted_values)
                             : stats::tukey_hinges(analysis.sorted_values),
                         log);
}

using Value = std::decay_t<decltype(ColumnAnalysis::sorted_values)>::value_type;

// Each row's analysed value, NaN for a row the column has none for.
std::vector<Value> values_by_row(const ColumnAnalysis& analysis, std::size_t rows) {
  std::vector<Value> by_row(rows, std::numeric_limits<Value>::quiet_NaN());
  for (std::size_t i = 0; i < analysis.sorted_rows.size(); ++i)
    by_row[static_cast<std::size_t>(analysis.sorted_rows[i])] = analysis.sorted_values[i];
  return by_row;
}

// A value as the result files write it: a single-precision value by its
// shortest decimal (11.7, not 11.699999809265137), so that the layer says
// what the table and the other files say.
double as_written(double v, Engine engine) {
  if (engine == Engine::double_precision) return v;
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(v)).ptr;
  double written = 0;
  std::from_chars(text, end, written);
  return written;
}

}  // namespace

MapPoints map_points(const Table& table, MapCrs crs) {
  const Coordinates& c = *table.coordinates;
  MapPoints points;
  points.x_name = c.x_name;
  points.y_name = c.y_name;
  points.crs = std::move(crs);
  for (std::size_t row = 0; row < c.x.size(); ++row) {
    if (std::isnan(c.x[row]) || std::isnan(c.y[row])) {
      ++points.without_coordinates;
      continue;
    }
    points.rows.push_back(static_cast<std::int32_t>(row));
    points.x.push_back(c.x[row]);
    points.y.push_back(c.y[row]);
    points.ids.push_back(table.ids.empty() ? std::to_string(table.lines[row]) : table.ids[row]);
  }
  return points;
}

ColumnMap column_map(const MapPoints& points, const NumericColumn& column, const ColumnAnalysis& analysis) {
  ColumnMap map;
  map.column = analysis.name;
  map.unit = unit_of_name(analysis.name);
  if (!analysis.analysed) return map;
  map.cuts = cuts_of(analysis);
  map.method = analysis.threshold_method;
  map.threshold = analysis.threshold_value();
  const std::vector<Value> by_row = values_by_row(analysis, column.kinds.size());
  const std::size_t n = points.size();
  map.value.resize(n);
  map.limit.resize(n, none);
  map.eda_class.resize(n);
  map.anomalous.resize(n);
  map.censored.resize(n);
  for (std::size_t p = 0; p < n; ++p) {
    const auto row = static_cast<std::size_t>(points.rows[p]);
    // A censored sample's value is not known: it has no class and is never
    // anomalous, whatever value it entered the statistics with.
    if (column.kinds[row] == FieldKind::below_detection) {
      map.censored[p] = 1;
      map.value[p] = none;
      map.limit[p] = as_written(column.values[row], analysis.engine);  // the reader keeps the limit itself
      ++map.censored_count;
      continue;
    }
    // The class and the flag from the value as analysed, as the
    // thresholds are; the value shown as written.
    const double v = by_row[row];
    if (std::isnan(v)) {
      map.value[p] = none;
      ++map.missing_count;
      continue;
    }
    map.value[p] = as_written(by_row[row], analysis.engine);
    map.eda_class[p] = static_cast<std::uint8_t>(stats::eda_class(map.cuts, v));
    ++map.class_counts[map.eda_class[p] - 1];
    map.anomalous[p] = v > map.threshold;
    map.anomalous_count += map.anomalous[p];
  }
  return map;
}

std::string unit_of_name(const std::string& name) {
  const std::string_view text = name;
  if (text.size() >= 3) {
    const char close = text.back();
    const char open = close == ')' ? '(' : close == ']' ? '[' : '\0';
    if (open != '\0') {
      const std::size_t at = text.rfind(open);
      if (at != std::string_view::npos && at + 2 < text.size()) return std::string(text.substr(at + 1, text.size() - at - 2));
    }
  }
  static constexpr std::array<std::string_view, 8> units = {"ppm", "ppb", "ppt", "pct", "%", "mg/kg", "ug/kg", "g/t"};
  const std::size_t cut = text.find_last_of("_ ");
  if (cut == std::string_view::npos) return {};
  const std::string_view tail = text.substr(cut + 1);
  for (const std::string_view unit : units)
    if (same_letters(tail, unit)) return std::string(unit == "pct" ? "%" : unit);
  return {};
}

}  // namespace geoscreen
