// The samples' coordinates as the table reader reads them: the two columns
// of a pair (named with --x and --y, else found by their names), each field
// read to the nearest double, as a GIS reads it, beside whatever else the
// reading does with the columns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geoscreen/table.h"
#include "geoscreen/table_split.h"

namespace geoscreen {

class CoordinateReader {
 public:
  // Step 1: the pair, from the columns named (indices into names), else
  // from the names; a column of a coordinate's name is no element.
  void choose(const std::vector<std::string>& names, std::optional<std::size_t> x, std::optional<std::size_t> y,
              bool decimal_comma);
  // Whether column j is a coordinate (of the pair or by its name), which
  // is screened only when asked for.
  bool is_coordinate(std::size_t j) const;
  // Step 2: one row. A field of text in a column named with --x or --y is
  // the error; in a pair found by name it only means the pair is none.
  std::optional<TableError> add(std::span<const FieldSpan> fields, std::int64_t line, const std::string& path);
  // The rows a copy of this reader read after the rows read here, their
  // lines counted from `line_offset`: a table read in stretches is one.
  void join(CoordinateReader&& later, std::int64_t line_offset);
  // Step 3: the coordinates, or nullopt (with a note in notes why, when a
  // pair was found but not read).
  std::optional<Coordinates> finish(std::vector<std::string>& notes);

 private:
  // The field's number, NaN when it is missing, nullopt for text.
  std::optional<double> read(const FieldSpan* field) const;

  std::vector<bool> by_name_;
  std::optional<std::size_t> x_, y_;
  bool named_ = false;
  bool decimal_comma_ = false;
  std::optional<TableError> note_;  // why a pair found by name is none
  Coordinates coordinates_;
};

}  // namespace geoscreen
