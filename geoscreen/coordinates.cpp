/*
 * Gathers the x and y values of a table's rows into two parallel vectors. choose settles the two
 * columns and must come first, add then takes row after row, join appends what a reader of a later
 * stretch gathered, and finish moves the result out. Once a note is stored the pair has failed:
 * add and join do nothing more, and finish passes on the note instead of coordinates.
 */
#include "geoscreen/coordinates.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "geoscreen/column_roles.h"
#include "geoscreen/field_value.h"

namespace geoscreen {

namespace {

// Stands in for a missing value, so that x and y keep one entry per row and stay aligned.
constexpr double no_coordinate = std::numeric_limits<double>::quiet_NaN();

// A decimal number as from_chars reads it, a '+' or the decimal comma
// allowed; finite only.
bool parse_double(std::string_view text, bool decimal_comma, double& value) {
  std::string copy(text);
  // from_chars takes no leading '+', so "+12.5" must lose it first.
  if (!copy.empty() && copy.front() == '+') copy.erase(0, 1);
  if (decimal_comma)
    for (char& c : copy)
      if (c == ',') c = '.';
  if (copy.empty()) return false;
  const auto [end, error] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
  // The whole text must be used up: "12.5 m" stops at the space and is refused. from_chars also
  // reads "inf" and "nan", which isfinite turns away.
  return error == std::errc() && end == copy.data() + copy.size() && std::isfinite(value);
}

}  // namespace

void CoordinateReader::choose(const std::vector<std::string>& names, std::optional<std::size_t> x,
                              std::optional<std::size_t> y, bool decimal_comma) {
  decimal_comma_ = decimal_comma;
  by_name_.resize(names.size());
  for (std::size_t j = 0; j < names.size(); ++j) by_name_[j] = is_coordinate_name(names[j]);
  // Only both indices together count; with just one given, the pair is sought by name.
  if (x && y) {
    x_ = x;
    y_ = y;
    named_ = true;
    coordinates_.geographic = is_geographic_pair(names[*x], names[*y]);
  } else if (const auto pair = find_coordinate_pair(names)) {
    x_ = pair->x;
    y_ = pair->y;
    coordinates_.geographic = pair->geographic;
  }
  // x_ and y_ are set together, so testing x_ alone is enough here and below.
  if (!x_) return;
  coordinates_.x_name = names[*x_];
  coordinates_.y_name = names[*y_];
}

bool CoordinateReader::is_coordinate(std::size_t j) const { return by_name_[j] || j == x_ || j == y_; }

std::optional<double> CoordinateReader::read(const FieldSpan* field) const {
  if (field == nullptr) return no_coordinate;
  const std::string content = field_text(*field);
  if (content.empty() || is_missing_code(content)) return no_coordinate;
  double value = 0;
  if (parse_double(content, decimal_comma_, value)) return value;
  return std::nullopt;
}

std::optional<TableError> CoordinateReader::add(std::span<const FieldSpan> fields, std::int64_t line,
                                                const std::string& path) {
  if (!x_ || note_) return std::nullopt;
  struct Axis {
    std::size_t column;
    std::vector<double>& values;
    const std::string& name;
  };
  for (const Axis& axis : {Axis{*x_, coordinates_.x, coordinates_.x_name}, Axis{*y_, coordinates_.y, coordinates_.y_name}}) {
    // A row too short to reach the column counts as a missing value.
    const FieldSpan* field = axis.column < fields.size() ? &fields[axis.column] : nullptr;
    const std::optional<double> value = read(field);
    if (value) {
      axis.values.push_back(*value);
      continue;
    }
    // field is not null here, since read answers a null one with NaN.
    const std::string what = "\"" + field_text(*field) + "\" is not a coordinate";
    if (named_) return TableError{path, line, axis.name, what};
    note_ = TableError{path, line, axis.name, what + "; " + coordinates_.x_name + " and " + coordinates_.y_name +
                                              " are no coordinates: no map"};
    // If y failed, x is now one entry longer; the note keeps finish from returning the uneven
    // vectors.
    return std::nullopt;
  }
  return std::nullopt;
}

void CoordinateReader::join(CoordinateReader&& later, std::int64_t line_offset) {
  if (!x_ || note_) return;
  if (later.note_) {
    note_ = std::move(later.note_);
    note_->line += line_offset;
    return;
  }
  coordinates_.x.insert(coordinates_.x.end(), later.coordinates_.x.begin(), later.coordinates_.x.end());
  coordinates_.y.insert(coordinates_.y.end(), later.coordinates_.y.begin(), later.coordinates_.y.end());
}

std::optional<Coordinates> CoordinateReader::finish(std::vector<std::string>& notes) {
  if (!x_) return std::nullopt;
  if (note_) {
    notes.push_back(note_->to_string());
    return std::nullopt;
  }
  return std::move(coordinates_);
}

}  // namespace geoscreen
