#include "geoscreen/table_layout.h"

#include <algorithm>
#include <array>
#include <span>
#include <tuple>
#include <variant>
#include <vector>

#include "geoscreen/field_value.h"
#include "geoscreen/table_split.h"

namespace geoscreen {

namespace {

// Enough lines to see the shape of a table past a preamble and short rows.
constexpr std::size_t shape_rows = 60;
// Enough numbers to see the decimal mark in a table of mostly integers.
constexpr std::size_t mark_rows = 1000;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string folded(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

// A field that names: not empty, neither a number nor a limit with either
// decimal mark.
bool is_name(std::string_view text) {
  text = trim_blanks(text);
  if (text.empty()) return false;
  for (bool comma : {false, true}) {
    const FieldClass kind = classify_field(text, comma, NegativeRule::value).kind;
    if (kind == FieldClass::number || kind == FieldClass::below_detection || kind == FieldClass::above_limit)
      return false;
  }
  return true;
}

// One row of the first lines as the shape needs it.
struct ShapeRow {
  std::size_t width = 0;  // fields up to the last non-empty one
  bool names = false;     // every non-empty field is a name
  bool text = false;      // some field is text under the first guess of the mark
};

std::vector<ShapeRow> shape_of(std::string_view text, Delimiter delimiter, std::int64_t first_line) {
  std::vector<ShapeRow> rows;
  RowSplitter splitter(text, delimiter, first_line);
  std::span<const FieldSpan> fields;
  std::int64_t line = 0;
  while (rows.size() < shape_rows && splitter.next(fields, line)) {
    ShapeRow row;
    row.names = true;
    for (std::size_t j = 0; j < fields.size(); ++j) {
      const std::string content = field_text(fields[j]);
      if (content.empty()) continue;
      row.width = j + 1;
      row.names = row.names && is_name(content);
      row.text = row.text ||
                 classify_field(content, delimiter == Delimiter::semicolon, NegativeRule::value).kind == FieldClass::text;
    }
    rows.push_back(row);
  }
  return rows;
}

struct Shape {
  std::optional<std::size_t> header;
  std::size_t header_width = 0;
  std::size_t misfit = 0, exact = 0, data_rows = 0;
  bool eligible = true;
  bool row_names = false;
};

// Blanks separate the free-format tables of numbers, whose header (when
// there is one) is their first line; a preamble is not looked for there,
// since the words of any title would pass for names.
Shape judge(const std::vector<ShapeRow>& rows, const ReadOptions& options, bool blanks) {
  Shape shape;
  if (rows.empty()) return shape;
  if (!options.no_header) {
    if (options.skip == 0 && !blanks) {
      std::vector<std::size_t> widest_below(rows.size() + 1, 0);
      for (std::size_t i = rows.size(); i-- > 0;) widest_below[i] = std::max(widest_below[i + 1], rows[i].width);
      for (std::size_t i = 0; i < rows.size() && !shape.header; ++i)
        if (rows[i].names && rows[i].width >= widest_below[i + 1]) shape.header = i;
    }
    if (!shape.header && rows.front().text) shape.header = 0;
  }
  const std::size_t top = shape.header.value_or(0);
  shape.header_width = rows[top].width;
  std::size_t widest = 0;
  for (std::size_t i = shape.header ? top + 1 : 1; i < rows.size(); ++i) {
    ++shape.data_rows;
    shape.misfit += rows[i].width > shape.header_width;
    shape.exact += rows[i].width == shape.header_width;
    widest = std::max(widest, rows[i].width);
  }
  // Names with blanks over one number a line are one column, not many.
  if (blanks && shape.header && shape.data_rows > 0 && widest <= 1) shape.eligible = false;
  // A header one name short of every line below: row names come first.
  if (shape.header && shape.data_rows > 0 && shape.header_width >= 1 &&
      std::all_of(rows.begin() + std::ptrdiff_t(top) + 1, rows.end(),
                  [&](const ShapeRow& row) { return row.width == shape.header_width + 1; })) {
    shape.row_names = true;
    shape.header_width += 1;
    shape.misfit = 0;
    shape.exact = shape.data_rows;
  }
  return shape;
}

// What the numbers of the first rows say of the decimal mark: a mark
// followed by other than three digits, or the other mark grouping thousands.
struct MarkEvidence {
  std::size_t point = 0, comma = 0;
};

void weigh_number(std::string_view text, MarkEvidence& evidence) {
  text = trim_blanks(text);
  if (!text.empty() && (text.front() == '<' || text.front() == '>')) text = trim_blanks(text.substr(1));
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  std::size_t points = 0, commas = 0, last = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' || c == ',') {
      (c == '.' ? points : commas) += 1;
      last = i;
    } else if (c < '0' || c > '9') {
      return;
    }
  }
  if (last == std::string_view::npos || last == 0) return;
  if (points > 0 && commas > 0) {
    (text[last] == '.' ? evidence.point : evidence.comma) += 1;
  } else if (points + commas > 1) {
    (points > 0 ? evidence.comma : evidence.point) += 1;  // the mark that groups is not the decimal one
  } else if (text.size() - last - 1 != 3) {
    (points > 0 ? evidence.point : evidence.comma) += 1;
  }
}

MarkEvidence weigh_marks(std::string_view text, Delimiter delimiter, std::int64_t first_line, std::size_t skip_rows) {
  MarkEvidence evidence;
  RowSplitter splitter(text, delimiter, first_line);
  std::span<const FieldSpan> fields;
  std::int64_t line = 0;
  for (std::size_t row = 0; row < skip_rows + mark_rows && splitter.next(fields, line); ++row) {
    if (row < skip_rows) continue;
    for (const FieldSpan& field : fields) weigh_number(field_text(field), evidence);
  }
  return evidence;
}

}  // namespace

std::variant<Layout, TableError> find_layout(std::string_view path, std::string_view text, std::int64_t first_line,
                                             const ReadOptions& options) {
  constexpr std::array<Delimiter, 4> candidates = {Delimiter::tab, Delimiter::semicolon, Delimiter::comma,
                                                   Delimiter::space};
  Layout layout;
  Shape best;
  bool chosen = false;
  // Splitting the header (or the first line) into fields comes first, then
  // the fewest lines longer than it, then the most lines as long; a tie
  // goes to tab, semicolon, comma, blanks, or to the comma when nothing
  // splits the header.
  const auto rank = [](const Shape& s, std::size_t k) {
    const bool splits = s.header_width >= 2;
    const int preference = splits ? 3 - int(k) : (k == 2 ? 1 : 0);
    return std::tuple(s.eligible, splits, -static_cast<std::int64_t>(s.misfit), s.exact, preference);
  };
  std::size_t best_k = 0;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const Delimiter candidate = candidates[k];
    if (options.delimiter != Delimiter::automatic && candidate != options.delimiter) continue;
    const Shape shape =
        judge(shape_of(text, candidate, first_line), options, candidate == Delimiter::space);
    if (!chosen || rank(shape, k) > rank(best, best_k)) {
      best = shape;
      best_k = k;
      layout.delimiter = candidate;
      chosen = true;
    }
  }
  layout.header = best.header;
  layout.row_names = best.row_names;
  // One long row is the long-row error at its line; most of them, a
  // delimiter not among the candidates.
  if (options.delimiter == Delimiter::automatic && best.data_rows >= 2 && 2 * best.misfit > best.data_rows) {
    std::int64_t line = first_line;
    RowSplitter splitter(text, layout.delimiter, first_line);
    std::span<const FieldSpan> fields;
    for (std::size_t row = 0; row <= best.header.value_or(0) && splitter.next(fields, line);) ++row;
    return TableError{std::string(path), line, "",
                      "no delimiter splits the lines under the header into its fields or fewer (tried tab, "
                      "semicolon, comma and blanks); name it with --delimiter"};
  }
  const std::size_t data_start = best.header ? *best.header + 1 : 0;
  switch (options.decimal) {
    case DecimalMark::point: layout.decimal_comma = false; break;
    case DecimalMark::comma: layout.decimal_comma = true; break;
    case DecimalMark::automatic:
      if (layout.delimiter == Delimiter::comma) {
        layout.decimal_comma = false;
      } else {
        const MarkEvidence evidence = weigh_marks(text, layout.delimiter, first_line, data_start);
        layout.decimal_comma = layout.delimiter == Delimiter::semicolon ? evidence.comma >= evidence.point
                                                                         : evidence.comma > evidence.point;
      }
      break;
  }
  return layout;
}

bool is_unit_word(std::string_view word) {
  word = trim_blanks(word);
  if (word.size() >= 2 && ((word.front() == '(' && word.back() == ')') || (word.front() == '[' && word.back() == ']')))
    return true;
  std::string unit = folded(word);
  // The micro sign, the Greek mu and a plain u all stand for micro.
  for (const std::string_view micro : {"\xC2\xB5", "\xCE\xBC"})
    if (unit.starts_with(micro)) unit = "u" + unit.substr(micro.size());
  static constexpr std::string_view units[] = {
      "ppm", "ppb", "ppt", "%", "wt%", "mg/kg", "ug/g", "ng/g", "g/t", "mg/l", "ug/l", "mv", "us/cm",
      "ms/m", "\xC2\xB0" "c", "m", "cm", "mm", "km", "ntu", "units", "ug/kg", "ng/l", "pct"};
  return std::find(std::begin(units), std::end(units), unit) != std::end(units);
}

std::string unit_in_name(std::string_view name, std::string_view* rest) {
  name = trim_blanks(name);
  std::string_view before = name, unit;
  if (name.size() >= 3 && (name.back() == ')' || name.back() == ']')) {
    const char opening = name.back() == ')' ? '(' : '[';
    const std::size_t at = name.rfind(opening);
    if (at != std::string_view::npos && at > 0) {
      before = name.substr(0, at);
      unit = name.substr(at + 1, name.size() - at - 2);
    }
  } else {
    const std::size_t at = name.find_last_of(" _");
    if (at != std::string_view::npos && at > 0 && at + 1 < name.size() && is_unit_word(name.substr(at + 1))) {
      before = name.substr(0, at);
      unit = name.substr(at + 1);
    }
  }
  while (!before.empty() && (before.back() == ' ' || before.back() == '_')) before.remove_suffix(1);
  if (before.empty() || trim_blanks(unit).empty()) {
    if (rest) *rest = name;
    return {};
  }
  if (rest) *rest = before;
  return std::string(trim_blanks(unit));
}

std::string loose_name(std::string_view name) {
  std::string_view rest;
  unit_in_name(name, &rest);
  std::string key;
  for (const char c : rest)
    if (c != ' ' && c != '_' && c != '\t') key += ascii_lower(c);
  return key;
}

bool is_limits_label(std::string_view field) {
  const std::string word = folded(trim_blanks(field));
  return word == "lor" || word == "dl" || word == "lld" || word == "mdl" || word == "detection limit";
}

}  // namespace geoscreen
