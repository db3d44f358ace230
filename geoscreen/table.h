// A survey table read whole: a CSV-like text in UTF-8, UTF-16 or
// Windows-1252, with an optional header line (a preamble above it, a units
// or detection-limit row under it), any number of rows. Fields of the
// analysed columns are classified once (number, missing code, "<x", ">x",
// a code for below an unknown limit, text) and kept as values read to the
// nearest double, or to the nearest float as the interactive programs read
// them when the single-precision engine asks for that. Every name, id and
// note is UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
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
// What a decimal number is read to: the nearest double, or the nearest float.
enum class Precision { double_precision, single_precision };
enum class DecimalMark { automatic, point, comma };

struct ReadOptions {
  Delimiter delimiter = Delimiter::automatic;
  bool no_header = false;  // the first line holds data, not names
  // The screening keeps the limit x of "<x" as it stands (value) and lets
  // the analysis decide how it enters.
  DetectionRule detection = DetectionRule::value;
  NegativeRule negatives = NegativeRule::value;
  Precision precision = Precision::double_precision;
  DecimalMark decimal = DecimalMark::automatic;
  std::int64_t skip = 0;                    // lines to pass before the header
  std::vector<std::string> missing_codes;   // more codes for a missing value, any letter case
  // The rows are read in stretches of at most about this many bytes (a
  // few for each thread), cut at line ends, on up to `threads` threads;
  // the table read is the same for any stretch and any threads.
  std::size_t part_bytes = std::size_t{4} << 20;
  unsigned threads = 1;
  // Told after each stretch, from the thread that read it: the bytes of
  // the rows read so far, and in all.
  std::function<void(std::size_t read, std::size_t total)> progress;
  // The values a read of a file keeps, at most: the columns in table order
  // while their rows fit, and always the first; the others are read all
  // the same (checked, counted, noted) and shared in rounds of the same
  // size (NumericColumn::round), whose values are read again from the
  // file when asked for (ReadResult::later). 0 keeps them all, as does a
  // table from standard input or a pipe, which cannot be read twice.
  std::size_t value_budget = 0;
};

// What one field of a numeric column turned out to be.
enum class FieldKind : std::uint8_t { number, missing, below_detection, above_limit };

// Storage that leaves the elements it grows by unset: the reader writes
// every one, from the thread that reads its rows, so a column's memory is
// first touched there and never cleared on the way.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  using value_type = T;
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
template <typename T, typename U>
bool operator==(const UnsetAllocator<T>&, const UnsetAllocator<U>&) {
  return true;
}
template <typename T>
using ColumnVector = std::vector<T, UnsetAllocator<T>>;

struct NumericColumn {
  std::string name;              // trimmed, unique among the table's names
  int index = 0;                 // 0-based position in the table's fields
  // Per row up to the last one with a value in this column (the rows
  // after it are missing, and hold nothing here until fill_missing_tail;
  // an analysis of the stored rows counts them as missing on its own):
  // the value that enters the analysis (x/2 or x for "<x" by the rule, x
  // for ">x"), NaN where none enters: a missing field, "<x" under the drop
  // rule, or a code for below an unknown limit in a column that states no
  // limit and has no number (kind below_detection, counted as left out).
  ColumnVector<double> values;
  ColumnVector<FieldKind> kinds;  // as many as values
  // (geoscreen releases both once the column is analysed.)
  std::string unit;              // from the units row, else from the name; empty when neither says
  std::int32_t not_read = 0;     // words in this column of numbers, read as missing (and counted so)
  std::size_t field = 0;         // its 0-based place among a line's fields
  bool held = true;              // values and kinds read; else ReadResult::later reads them
  std::size_t round = 0;         // the read that holds them: 0 the first, else the round read again
};

// Makes the column one value and one kind per row, the rows past its last
// value missing.
void fill_missing_tail(NumericColumn& column, std::size_t rows);

// How the table was written, as found (or as the options said).
struct TableFormat {
  std::string encoding = "UTF-8";    // "UTF-8", "UTF-16 LE", "Windows-1252", ...
  Delimiter delimiter = Delimiter::comma;
  DecimalMark decimal = DecimalMark::point;
  std::string thousands;             // the separator some number used between groups of three; empty when none
  std::int64_t header_line = 0;      // 0 without a header
  std::int64_t preamble_lines = 0;   // rows above the header passed as a preamble
  std::int64_t units_line = 0;       // the units row's line, 0 when none
  std::int64_t limits_line = 0;      // the detection-limit row's line, 0 when none
};

// The samples' coordinates, from a pair of columns, read as doubles: one
// per row, NaN where the row has none.
struct Coordinates {
  std::string x_name, y_name;
  bool geographic = false;  // named as longitude and latitude
  std::vector<double> x, y;
};

// A column of the table that is not read as numbers, and why: "id",
// "coordinate", or its first word ("text: \"BDL\" on line 6").
struct SetAside {
  int index = 0;  // into names
  std::string why;
};

struct Table {
  std::string path;                  // as given on the command line
  std::vector<std::string> names;    // every column's name, in table order
  std::vector<std::int32_t> lines;   // per row: its 1-based line in the file
  std::vector<std::string> ids;      // per row, when an id column was chosen; else empty
  std::vector<NumericColumn> columns;     // the analysed columns, in table order
  std::vector<SetAside> set_aside;        // the others, in table order (none when columns were named)
  std::vector<std::string> first_lines;   // the first few lines as read, for a message about the layout
  std::vector<std::string> left_out;      // notes: columns holding text, left out
  TableFormat format;
  // Notes on the reading, each a line: the format when it is not plain
  // comma-separated UTF-8, the preamble, the units and limits rows, stray
  // words read as missing, limits taken for codes that give none.
  std::vector<std::string> notes;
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
// empty means every column holding numbers and codes (at least 90 % of its
// non-empty fields; other words are then missing), except the id. A name
// matches exactly, else ignoring letter case, blanks, underscores and a
// unit part when only one column matches so.
// The coordinates are the columns x and y when both are named, else a pair
// found by the names (x and y, easting and northing, lon and lat ...);
// columns of a coordinate's name are read only when named in columns.
struct ColumnChoice {
  std::vector<std::string> columns;
  std::optional<std::string> id;
  std::optional<std::string> x = std::nullopt, y = std::nullopt;
  bool all_columns = false;  // the coordinates are read as numbers too
};

// The columns a read of a file did not keep (ReadOptions::value_budget),
// read again from the same mapped bytes: so a table of many values is held
// a few columns at a time, each read exactly as the first read would have
// kept it. The file must not change in between.
class LaterColumns {
 public:
  struct Source;
  explicit LaterColumns(std::unique_ptr<Source> source);
  ~LaterColumns();
  // Reads the values and kinds of table.columns[c] for every c in `which`
  // (columns not held), or says why it cannot.
  std::optional<TableError> read(Table& table, const std::vector<std::size_t>& which) const;

 private:
  std::unique_ptr<Source> source_;
};

// Reads the whole table; a failure comes back as the error, never thrown.
struct ReadResult {
  std::optional<Table> table;
  std::optional<TableError> error;
  std::shared_ptr<const LaterColumns> later;  // when some columns are not held
};
// A column named by the choice reads strictly: a field that is neither a
// number nor a code is the located error. The path "-" reads standard input.
ReadResult read_table(const std::string& path, const ColumnChoice& choice, const ReadOptions& options);
// The same on bytes already in memory (the fuzz target and tests use it).
ReadResult read_table_text(std::string_view path, std::string_view text, const ColumnChoice& choice,
                           const ReadOptions& options);

}  // namespace geoscreen
