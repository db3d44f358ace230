// How a table is laid out, found from its first lines before it is read:
// the delimiter, the decimal mark, which line is the header (the lines
// above it are a preamble); and the words of the lines under the header
// that are not data (units, detection limits).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "geoscreen/table.h"

namespace geoscreen {

struct Layout {
  Delimiter delimiter = Delimiter::comma;
  bool decimal_comma = false;
  // The header's place among the rows (blank lines and comments not
  // counted), when the table has one; the rows above it are a preamble.
  std::optional<std::size_t> header;
  // The header names one column fewer than every line below it has: the
  // first column holds row names (as R's write.table writes them).
  bool row_names = false;
};

// The delimiter is the one that splits the header into names and the most
// of the first lines into as many fields or fewer (quotes respected, short
// rows do not count against it); a tie goes to tab, semicolon, comma,
// blanks in that order. The header is the first line whose non-empty
// fields are all names and are at least as many as those of every line
// below it; without one, the first line is the header when any of its
// fields is text. The decimal mark is a comma with semicolons unless the
// numbers show a point and no comma; with tabs or blanks, a comma when the
// numbers show one and no point; a point with commas. Options given win.
// A table no delimiter fits is the located error.
std::variant<Layout, TableError> find_layout(std::string_view path, std::string_view text, std::int64_t first_line,
                                             const ReadOptions& options);

// A unit as a units row or a name states it: ppm, ppb, %, mg/kg, °C, ...,
// and any text in parentheses or brackets; in any letter case.
bool is_unit_word(std::string_view word);

// The unit a column's name ends with ("Zn ppm", "Zn_ppm", "Zn (ppm)",
// "Zn [ppm]" give "ppm"), empty when none; `rest` gets the name before it.
std::string unit_in_name(std::string_view name, std::string_view* rest = nullptr);

// A name as `-c` matches it loosely: without its unit, letter case,
// blanks and underscores.
std::string loose_name(std::string_view name);

// The first field of a detection-limit row: LOR, DL, LLD, MDL or
// "detection limit", in any letter case.
bool is_limits_label(std::string_view field);

}  // namespace geoscreen
