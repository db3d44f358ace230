// The table reader on arbitrary bytes: the first two bytes pick the options
// and the columns asked for, the rest is the table (any encoding, so the
// UTF-16 and Windows-1252 paths run too). Whatever the bytes, the result
// is a table or a located error, and a table keeps its shape: at most one
// value and one kind per row in every column (the rest missing), rows in
// file order, names unique and UTF-8, values that agree with their kinds;
// and read in stretches of a few bytes it is the same table.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>
#include <set>
#include <string_view>

#include "geoscreen/table.h"
#include "geoscreen/table_encoding.h"

using namespace geoscreen;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::int64_t line_ends(std::string_view text) {
  std::int64_t ends = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++ends;
  return ends;
}

void check_table(const Table& table, std::string_view text, const ReadOptions& options) {
  std::int64_t last_line = line_ends(text) + 1;
  std::size_t rows = table.lines.size();
  for (std::size_t i = 0; i < rows; ++i) {
    check(table.lines[i] >= 1 && table.lines[i] <= last_line);
    check(i == 0 || table.lines[i] > table.lines[i - 1]);
  }
  check(table.ids.empty() || table.ids.size() == rows);
  std::set<std::string> names(table.names.begin(), table.names.end());
  check(names.size() == table.names.size());
  for (const auto& name : table.names) check(!name.empty() && is_utf8(name));
  for (const auto& id : table.ids) check(is_utf8(id));
  for (const auto& note : table.notes) check(!note.empty());
  int previous = -1;
  for (auto column : table.columns) {
    check(column.index > previous && std::size_t(column.index) < table.names.size());
    check(table.names[std::size_t(column.index)] == column.name);
    previous = column.index;
    check(column.values.size() <= rows && column.kinds.size() == column.values.size());
    check(column.not_read >= 0 && std::size_t(column.not_read) <= rows && is_utf8(column.unit));
    fill_missing_tail(column, rows);
    check(column.values.size() == rows && column.kinds.size() == rows);
    for (std::size_t i = 0; i < rows; ++i) {
      double value = column.values[i];
      switch (column.kinds[i]) {
        case FieldKind::missing: check(std::isnan(value)); break;
        case FieldKind::number:
        case FieldKind::above_limit: check(std::isfinite(value)); break;
        case FieldKind::below_detection:
          // NaN also for a code without its limit in a column that gives none.
          if (options.detection == DetectionRule::drop) check(std::isnan(value));
          check(!std::isinf(value));
          break;
        default: check(false);
      }
    }
  }
  check(table.columns.size() + table.left_out.size() <= table.names.size());
}

// Two reads gave the same: every field, values bit for bit.
bool same_bits(std::span<const double> a, std::span<const double> b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool same(const ReadResult& a, const ReadResult& b) {
  if (a.error || b.error) return a.error && b.error && a.error->to_string() == b.error->to_string();
  const Table& x = *a.table;
  const Table& y = *b.table;
  if (x.names != y.names || x.lines != y.lines || x.ids != y.ids || x.notes != y.notes || x.left_out != y.left_out ||
      x.first_lines != y.first_lines || x.columns.size() != y.columns.size() || x.set_aside.size() != y.set_aside.size() ||
      x.format.encoding != y.format.encoding || x.format.thousands != y.format.thousands ||
      x.coordinates.has_value() != y.coordinates.has_value())
    return false;
  for (std::size_t j = 0; j < x.columns.size(); ++j) {
    const NumericColumn& c = x.columns[j];
    const NumericColumn& d = y.columns[j];
    if (c.name != d.name || c.index != d.index || c.unit != d.unit || c.not_read != d.not_read || c.kinds != d.kinds ||
        !same_bits(c.values, d.values))
      return false;
  }
  for (std::size_t j = 0; j < x.set_aside.size(); ++j)
    if (x.set_aside[j].index != y.set_aside[j].index || x.set_aside[j].why != y.set_aside[j].why) return false;
  return !x.coordinates ||
         (same_bits(x.coordinates->x, y.coordinates->x) && same_bits(x.coordinates->y, y.coordinates->y));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  unsigned control = data[0];
  unsigned more = data[1];
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  constexpr Delimiter delimiters[] = {Delimiter::automatic, Delimiter::comma, Delimiter::semicolon, Delimiter::tab,
                                      Delimiter::space};
  ReadOptions options;
  options.delimiter = delimiters[control % 5];
  options.no_header = (control / 5) % 2 != 0;
  options.detection = static_cast<DetectionRule>((control / 10) % 3);
  options.negatives = (control & 0x80) ? NegativeRule::detection_limit : NegativeRule::value;
  constexpr DecimalMark marks[] = {DecimalMark::automatic, DecimalMark::point, DecimalMark::comma};
  options.decimal = marks[more % 3];
  options.skip = (more / 3) % 4;
  if ((more / 12) % 2) options.missing_codes = {"-999", "pending"};
  options.precision = (more & 0x80) ? Precision::single_precision : Precision::double_precision;
  ColumnChoice choice;
  switch ((control / 30) % 4) {
    case 1: choice.id = "1"; break;
    case 2: choice.columns = {"2", "1"}; break;
    case 3: choice.columns = {"1"}; choice.id = "2"; break;
    default: break;
  }
  // Names matched loosely: letter case, blanks, underscores, a unit part.
  if ((more / 24) % 4 == 1) choice.columns.push_back("cu");
  if ((more / 24) % 4 == 2) choice.id = "SAMPLE id";

  ReadResult result = read_table_text("fuzz", text, choice, options);
  check(result.table.has_value() != result.error.has_value());
  // Read in stretches of a few bytes, the table is the same.
  ReadOptions in_parts = options;
  in_parts.part_bytes = 1 + (control * 7 + more) % 48;
  check(same(result, read_table_text("fuzz", text, choice, in_parts)));
  if (result.error) {
    const TableError& error = *result.error;
    check(error.path == "fuzz" && !error.message.empty());
    check(error.line >= 0 && error.line <= line_ends(text) + 1);
    check(!error.to_string().empty());
    return 0;
  }
  check_table(*result.table, text, options);
  if (!choice.columns.empty()) check(!result.table->columns.empty());
  return 0;
}
