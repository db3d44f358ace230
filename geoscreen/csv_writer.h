// Writing the result files: CSV fields as spreadsheets, R and Python read
// them (comma, LF, RFC 4180 quotes only where a field needs them), and
// numbers in the shortest form that reads back to the same value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace geoscreen {

// Appends the shortest decimal text that reads back to the same float
// (or double): dot as decimal mark, "inf"/"-inf" when infinite, nothing
// for NaN (no value).
void append_shortest(std::string& out, float value);
void append_shortest(std::string& out, double value);

// The double nearest the float's shortest text: printed as a double, it
// shows the float's digits (JSON numbers carry no precision).
double shortest_as_double(float value);

// Appends text as one CSV field, quoted when it holds a comma, a quote,
// CR or LF, or begins or ends with a blank.
void append_csv_field(std::string& out, std::string_view text);

// Writes CSV rows into a buffer handed to sink in large pieces (and once
// more by finish), so a file of any length costs a fixed amount of memory.
class CsvWriter {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit CsvWriter(Sink sink);

  CsvWriter& text(std::string_view field);
  // A field already in CSV form, as append_csv_field makes it.
  CsvWriter& field(std::string_view csv_field);
  CsvWriter& number(std::int64_t value);
  CsvWriter& number(float value);
  CsvWriter& number(double value);
  CsvWriter& boolean(bool value);  // true / false
  CsvWriter& empty();
  // One row of plain names (a header line): each as a text field.
  void header(std::initializer_list<std::string_view> names);
  void end_row();
  // Whole rows already in CSV form, each ending its line, as they stand.
  void rows(std::string_view text);
  void finish();

 private:
  std::string& next_field();
  void spill_if_large();
  template <typename Real>
  void cached_number(Real value);

  Sink sink_;
  std::string buffer_;
  bool row_started_ = false;
  // The last real written and its text: sorted values come in runs of
  // equal ones, and the shortest form is the dearest part of a row.
  enum class LastKind : std::uint8_t { none, single, double_ };
  std::uint64_t last_bits_ = 0;
  LastKind last_kind_ = LastKind::none;
  std::string last_text_;
};

}  // namespace geoscreen
