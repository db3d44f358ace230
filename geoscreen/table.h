// A survey table read whole: a CSV-like text with an optional header line,
// any number of rows. Fields of the analysed columns are classified once
// (number, missing code, "<x", ">x", text) and kept as single-precision
// values, read to the nearest float as the interactive programs read them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace geoscreen {

enum class Delimiter { automatic, comma, semicolon, tab, space };
// How a field written "<x" enters the analysis.
enum class DetectionRule { half, value, drop };
// Whether "-x" is a negative value or a laboratory's "<x".
enum class NegativeRule { value, detection_limit };

struct ReadOptions {
  Delimiter delimiter = Delimiter::automatic;
  bool no_header = false;  // the first line holds data, not names
  DetectionRule detection = DetectionRule::half;
  NegativeRule negatives = NegativeRule::value;
};

// What one field of a numeric column turned out to be.
enum class FieldKind : std::uint8_t { number, missing, below_detection, above_limit };

struct NumericColumn {
  std::string name;              // trimmed, unique among the table's names
  int index = 0;                 // 0-based position in the table's fields
  // One per row: the value that enters the analysis (x/2 or x for "<x"
  // by the rule, x for ">x"), NaN where none enters: a missing field, or
  // "<x" under the drop rule (kind below_detection, counted as left out).
  std::vector<float> values;
  std::vector<FieldKind> kinds;  // one per row
  // (geoscreen releases both once the column is analysed.)
};

// The samples' coordinates, from a pair of columns, read as doubles: one
// per row, NaN where the row has none.
struct Coordinates {
  std::string x_name, y_name;
  bool geographic = false;  // named as longitude and latitude
  std::vector<double> x, y;
};

struct Table {
  std::string path;                  // as given on the command line
  std::vector<std::string> names;    // every column's name, in table order
  std::vector<std::int32_t> lines;   // per row: its 1-based line in the file
  std::vector<std::string> ids;      // per row, when an id column was chosen; else empty
  std::vector<NumericColumn> columns;     // the analysed columns, in table order
  std::vector<std::string> left_out;      // notes: columns holding text, left out
  std::optional<Coordinates> coordinates;  // when a pair of coordinate columns was found
};

// A located failure: "TABLE:LINE:COLUMN: message" when printed.
struct TableError {
  std::string path;
  std::int64_t line = 0;    // 0 when the failure is not on a line (cannot open)
  std::string column;       // empty when not in a column
  std::string message;
  std::string to_string() const;
};

// Which columns to read: names or 1-based numbers as the user typed them;
// empty means every column holding only numbers and codes, except the id.
// The coordinates are the columns x and y when both are named, else a pair
// found by the names (x and y, easting and northing, lon and lat ...);
// columns of a coordinate's name are read only when named in columns.
struct ColumnChoice {
  std::vector<std::string> columns;
  std::optional<std::string> id;
  std::optional<std::string> x = std::nullopt, y = std::nullopt;
};

// Reads the whole table; a failure comes back as the error, never thrown.
struct ReadResult {
  std::optional<Table> table;
  std::optional<TableError> error;
};
// The path "-" reads standard input.
ReadResult read_table(const std::string& path, const ColumnChoice& choice, const ReadOptions& options);
// The same on bytes already in memory (the fuzz target and tests use it).
ReadResult read_table_text(std::string_view path, std::string_view text, const ColumnChoice& choice,
                           const ReadOptions& options);

}  // namespace geoscreen
