#include "geoscreen/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "geoscreen/coordinates.h"
#include "geoscreen/field_value.h"
#include "geoscreen/table_split.h"

namespace geoscreen {

std::string TableError::to_string() const {
  std::string text = path;
  if (line > 0) text += ":" + std::to_string(line);
  if (!column.empty()) text += ":" + column;
  return text + ": " + message;
}

namespace {

constexpr float not_entered = std::numeric_limits<float>::quiet_NaN();
constexpr std::int64_t line_limit = std::numeric_limits<std::int32_t>::max();

// A field in a message, quoted; a long one cut to its start (at a UTF-8
// character's first byte), so that one line still says where and what.
std::string quoted(std::string_view text) {
  constexpr std::size_t shown = 40;
  if (text.size() <= shown + 3) return "\"" + std::string(text) + "\"";
  std::size_t cut = shown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

std::string not_a_number(std::string_view text, bool decimal_comma) {
  if (beyond_float_range(text, decimal_comma))
    return quoted(text) + " is beyond the range of single-precision numbers (3.4e38)";
  return quoted(text) + " is not a number";
}

// The value a classified field brings into the analysis; NaN when it
// brings none (missing, or "<x" under the drop rule).
float entered_value(const FieldValue& field, DetectionRule rule) {
  switch (field.kind) {
    case FieldClass::number:
    case FieldClass::above_limit: return field.value;
    case FieldClass::below_detection:
      if (rule == DetectionRule::half) return field.value / 2;
      if (rule == DetectionRule::value) return field.value;
      return not_entered;
    default: return not_entered;
  }
}

FieldKind field_kind(FieldClass kind) {
  switch (kind) {
    case FieldClass::number: return FieldKind::number;
    case FieldClass::below_detection: return FieldKind::below_detection;
    case FieldClass::above_limit: return FieldKind::above_limit;
    default: return FieldKind::missing;
  }
}

std::string content_of(const FieldSpan& field) { return field_text(field); }

// Header names: trimmed, an empty one named by its position, repeats made
// unique with "_2", "_3", ... (skipping names already taken).
std::vector<std::string> header_names(std::span<const FieldSpan> fields) {
  std::vector<std::string> names;
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, int> next_suffix;
  for (std::size_t j = 0; j < fields.size(); ++j) {
    std::string name = content_of(fields[j]);
    if (name.empty()) name = std::to_string(j + 1);
    if (taken.contains(name)) {
      int& suffix = next_suffix.try_emplace(name, 2).first->second;
      std::string unique;
      do unique = name + "_" + std::to_string(suffix++);
      while (taken.contains(unique));
      name = std::move(unique);
    }
    taken.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> numbered_names(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t j = 0; j < count; ++j) names.push_back(std::to_string(j + 1));
  return names;
}

// Rows to expect: the line ends in the text (an upper bound but for lines
// longer than the text's own line ends count), so the columns grow once.
std::size_t expected_rows(std::string_view text) {
  auto count = [&](char end) {
    std::size_t ends = 0;
    for (std::size_t at = text.find(end); at != std::string_view::npos; at = text.find(end, at + 1)) ++ends;
    return ends;
  };
  std::size_t ends = count('\n');
  return (ends > 0 ? ends : count('\r')) + 1;
}

// One column of the table as the reading goes.
struct ColumnState {
  bool is_id = false;
  bool read = false;         // classified into values and kinds
  bool named = false;        // asked for by name or number: text is an error
  std::string note;          // why a column found by default was left out
  std::vector<float> values;
  std::vector<FieldKind> kinds;
};

class TableReader {
 public:
  TableReader(std::string_view path, const ReadOptions& options, bool decimal_comma)
      : options_(options), decimal_comma_(decimal_comma) {
    table_.path = path;
  }

  // Step 1: the names, and which columns are read.
  std::optional<TableError> choose(std::vector<std::string> names, std::int64_t header_line,
                                   const ColumnChoice& choice, std::size_t rows) {
    table_.names = std::move(names);
    states_.resize(table_.names.size());
    if (choice.id) {
      auto j = find_column(*choice.id);
      if (!j) return missing_column(*choice.id, header_line);
      states_[*j].is_id = true;
    }
    for (const std::string& typed : choice.columns) {
      auto j = find_column(typed);
      if (!j) return missing_column(typed, header_line);
      states_[*j].read = states_[*j].named = true;
    }
    std::optional<std::size_t> x, y;
    if (choice.x && !(x = find_column(*choice.x))) return missing_column(*choice.x, header_line);
    if (choice.y && !(y = find_column(*choice.y))) return missing_column(*choice.y, header_line);
    coordinates_.choose(table_.names, x, y, decimal_comma_);
    if (choice.columns.empty())
      for (std::size_t j = 0; j < states_.size(); ++j)
        states_[j].read = !states_[j].is_id && !coordinates_.is_coordinate(j);
    for (ColumnState& state : states_) {
      if (!state.read) continue;
      state.values.reserve(rows);
      state.kinds.reserve(rows);
    }
    if (choice.id) table_.ids.reserve(rows);
    table_.lines.reserve(rows);
    return std::nullopt;
  }

  // Step 2: one row.
  std::optional<TableError> add(std::span<const FieldSpan> fields, std::int64_t line) {
    if (line > line_limit) return error(line, "", "more than " + std::to_string(line_limit) + " lines");
    if (fields.size() > states_.size())
      if (auto surplus = surplus_field(fields, line)) return surplus;
    if (auto bad = coordinates_.add(fields, line, table_.path)) return bad;
    table_.lines.push_back(static_cast<std::int32_t>(line));
    for (std::size_t j = 0; j < states_.size(); ++j) {
      ColumnState& state = states_[j];
      const FieldSpan* field = j < fields.size() ? &fields[j] : nullptr;
      if (state.is_id) table_.ids.push_back(field ? content_of(*field) : std::string());
      if (!state.read) continue;
      FieldValue value{FieldClass::missing, 0};
      if (field) {
        if (field->plain) {
          value = classify_field(field->view(), decimal_comma_, options_.negatives);
        } else {
          value = classify_field(content_of(*field), decimal_comma_, options_.negatives);
        }
      }
      if (value.kind == FieldClass::text) {
        TableError bad = error(line, table_.names[j], not_a_number(content_of(*field), decimal_comma_));
        if (state.named) return bad;
        leave_out(state, bad);
        continue;
      }
      state.values.push_back(entered_value(value, options_.detection));
      state.kinds.push_back(field_kind(value.kind));
    }
    return std::nullopt;
  }

  // Step 3: the analysed columns in table order, the notes beside them.
  Table finish() {
    for (std::size_t j = 0; j < states_.size(); ++j) {
      ColumnState& state = states_[j];
      if (!state.note.empty()) table_.left_out.push_back(std::move(state.note));
      if (!state.read) continue;
      table_.columns.push_back(
          {table_.names[j], static_cast<int>(j), std::move(state.values), std::move(state.kinds)});
    }
    table_.coordinates = coordinates_.finish(table_.left_out);
    return std::move(table_);
  }

 private:
  // A name as it stands in the header, else a 1-based number.
  std::optional<std::size_t> find_column(const std::string& typed) const {
    auto named = std::find(table_.names.begin(), table_.names.end(), typed);
    if (named != table_.names.end()) return static_cast<std::size_t>(named - table_.names.begin());
    if (typed.empty() || !std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    if (typed.size() > 9) return std::nullopt;
    std::size_t number = std::stoul(typed);
    if (number < 1 || number > table_.names.size()) return std::nullopt;
    return number - 1;
  }

  TableError missing_column(const std::string& typed, std::int64_t header_line) const {
    bool number = !typed.empty() && std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string count = std::to_string(table_.names.size());
    std::string message = number ? "no column " + typed + ": the table has " + count + " columns"
                                 : "no column named " + quoted(typed);
    return error(header_line, "", message);
  }

  // Fields past the last column: empty ones (a trailing delimiter) are
  // nothing lost; any other is an error at the first of them.
  std::optional<TableError> surplus_field(std::span<const FieldSpan> fields, std::int64_t line) const {
    for (std::size_t j = states_.size(); j < fields.size(); ++j) {
      if (fields[j].plain && fields[j].begin == fields[j].end) continue;
      std::string width = std::to_string(states_.size());
      return error(line, std::to_string(j + 1),
                   quoted(content_of(fields[j])) + " is past the last column (the table has " + width + ")");
    }
    return std::nullopt;
  }

  void leave_out(ColumnState& state, const TableError& reason) {
    state.read = false;
    state.note = reason.to_string() + "; the column is left out";
    std::vector<float>().swap(state.values);
    std::vector<FieldKind>().swap(state.kinds);
  }

  TableError error(std::int64_t line, std::string column, std::string message) const {
    return {table_.path, line, std::move(column), std::move(message)};
  }

  const ReadOptions& options_;
  bool decimal_comma_;
  Table table_;
  std::vector<ColumnState> states_;
  CoordinateReader coordinates_;
};

bool has_text_field(std::span<const FieldSpan> fields, bool decimal_comma) {
  return std::any_of(fields.begin(), fields.end(), [&](const FieldSpan& field) {
    return classify_field(content_of(field), decimal_comma, NegativeRule::value).kind == FieldClass::text;
  });
}

ReadResult failed(TableError error) { return {std::nullopt, std::move(error)}; }

}  // namespace

ReadResult read_table_text(std::string_view path, std::string_view text, const ColumnChoice& choice,
                           const ReadOptions& options) {
  text = table_body(text);
  Delimiter delimiter = options.delimiter == Delimiter::automatic ? detect_delimiter(text) : options.delimiter;
  bool decimal_comma = delimiter == Delimiter::semicolon;
  RowSplitter rows(text, delimiter);
  std::span<const FieldSpan> fields;
  std::int64_t line = 0;
  bool have_row = rows.next(fields, line);
  bool header = have_row && !options.no_header && has_text_field(fields, decimal_comma);

  TableReader reader(path, options, decimal_comma);
  std::vector<std::string> names = header ? header_names(fields) : numbered_names(fields.size());
  if (auto error = reader.choose(std::move(names), header ? line : 0, choice, expected_rows(text)))
    return failed(std::move(*error));
  if (header) have_row = rows.next(fields, line);
  for (; have_row; have_row = rows.next(fields, line))
    if (auto error = reader.add(fields, line)) return failed(std::move(*error));
  return {reader.finish(), std::nullopt};
}

ReadResult read_table(const std::string& path, const ColumnChoice& choice, const ReadOptions& options) {
  auto cannot = [&](const char* what) {
    return failed({path, 0, "", std::string(what) + ": " + std::strerror(errno)});
  };
  // "-" is standard input, read as a file is, and left open.
  const bool standard_input = path == "-";
  int descriptor = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return cannot("cannot open the table");
  const auto close_table = [&] {
    if (!standard_input) ::close(descriptor);
  };
  // The whole file in one buffer, sized from the file when it says.
  std::string text;
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) text.reserve(std::size_t(status.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(std::max<std::size_t>(text.capacity(), used + 65536));
    ssize_t got = ::read(descriptor, text.data() + used, text.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ReadResult result = cannot("cannot read the table");
      close_table();
      return result;
    }
    if (got == 0) break;
    used += std::size_t(got);
  }
  close_table();
  text.resize(used);
  return read_table_text(path, text, choice, options);
}

}  // namespace geoscreen
