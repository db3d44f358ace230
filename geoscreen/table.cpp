#include "geoscreen/table.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <variant>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "geoscreen/coordinates.h"
#include "geoscreen/field_value.h"
#include "geoscreen/table_encoding.h"
#include "geoscreen/table_layout.h"
#include "geoscreen/table_split.h"
#include "geoscreen/worker_pool.h"
#include "stats/large_vector.h"

namespace geoscreen {

std::string TableError::to_string() const {
  std::string text = path;
  if (line > 0) text += ":" + std::to_string(line);
  if (!column.empty()) text += ":" + column;
  return text + ": " + message;
}

namespace {

constexpr double not_entered = std::numeric_limits<double>::quiet_NaN();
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

// A number written with the other decimal mark ("1.5" beside decimal
// commas, "12,5" beside points): never a stray word, since reading it as
// missing, or as a thousand, would change the column in silence.
bool other_mark_number(std::string_view text, bool decimal_comma) {
  text = trim_blanks(text);
  if (!text.empty() && (text.front() == '<' || text.front() == '>')) text = trim_blanks(text.substr(1));
  double value = 0;
  return !parse_number(text, decimal_comma, value) && parse_number(text, !decimal_comma, value);
}

std::string not_a_number(std::string_view text, bool decimal_comma, Precision precision) {
  if (beyond_range(text, decimal_comma, precision))
    return quoted(text) + (precision == Precision::single_precision
                               ? " is beyond the range of single-precision numbers (3.4e38)"
                               : " is beyond the range of double-precision numbers (1.8e308)");
  if (other_mark_number(text, decimal_comma))
    return quoted(text) + " is not a number: the table's decimal mark is a " +
           (decimal_comma ? "comma (--decimal point reads points)" : "point (--decimal comma reads commas)");
  return quoted(text) + " is not a number";
}

// The value a classified field brings into the analysis; NaN when it
// brings none (missing, or "<x" under the drop rule).
double entered_value(const FieldValue& field, DetectionRule rule) {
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
    case FieldClass::below_detection:
    case FieldClass::below_unknown: return FieldKind::below_detection;
    case FieldClass::above_limit: return FieldKind::above_limit;
    default: return FieldKind::missing;
  }
}

std::string content_of(const FieldSpan& field) { return field_text(field); }

// Header names: trimmed, an empty one named by its position, repeats made
// unique with "_2", "_3", ... (skipping names already taken).
std::vector<std::string> header_names(const std::vector<std::string>& fields) {
  std::vector<std::string> names;
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, int> next_suffix;
  for (std::size_t j = 0; j < fields.size(); ++j) {
    std::string name = fields[j];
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

bool is_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string_view delimiter_words(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::tab: return "tabs";
    case Delimiter::semicolon: return "semicolons";
    case Delimiter::space: return "blanks";
    default: return "commas";
  }
}

// A word in a column of numbers: how often, and where first.
struct Word {
  std::string text;
  std::int64_t count = 0;
  std::int64_t first_line = 0;
};
// The distinct words a note names; the others are counted with them.
constexpr std::size_t words_named = 5;

// One column of the table as the reading goes, in one stretch of rows
// and then joined over the stretches. The values go straight to the
// table's column, in the stretch's own rows: a missing field stores
// nothing until a later value in the column needs its place.
// What only some columns need: words, codes without a limit, limits
// stated; made at the first need, so a wide table of short rows costs
// little per column.
// A number written with the other decimal mark: the table's error, if
// the column is still read where it stands.
struct OtherMark {
  std::string text;
  std::int64_t line = 0;
  std::int64_t words_before = 0;  // the stretch's words of the column above it
};

struct ColumnExtra {
  std::int64_t word_count = 0;    // fields that are no number nor code
  std::vector<Word> words;        // the first few distinct ones
  bool more_words = false;        // a distinct word past those (not counted one by one)
  std::vector<std::int32_t> unknown_rows;  // codes for below an unknown limit
  double limit = not_entered;     // the first "<x" limit
  bool several_limits = false;    // "<x" with more than one x
  std::optional<OtherMark> other_mark;  // the stretch's first
  std::string note;               // why a column found by default was left out
  std::string why;                // the same in a few words, for the summary
};

// A column's values and kinds, one place for every row the table can have
// (a line end each), made at the first value any stretch finds; each
// stretch writes only the places of its own rows.
struct SharedColumn {
  std::once_flag made;
  ColumnVector<double> values;
  ColumnVector<FieldKind> kinds;
};

struct ColumnState {
  std::int64_t filled = 0;   // fields that are not empty
  SharedColumn* column = nullptr;
  double* values = nullptr;  // the stretch's first row in the column, once made
  FieldKind* kinds = nullptr;
  std::size_t written = 0;   // rows stored or filled, from the stretch's first
  std::size_t stored = 0;    // 1 + the last row stored
  // The least number, kept or not: a code for below an unknown limit may
  // take it.
  double least = std::numeric_limits<double>::infinity();
  // Joined: the column, its rows to the last one with a value.
  ColumnVector<double> joined_values;
  ColumnVector<FieldKind> joined_kinds;
  std::unique_ptr<ColumnExtra> extra;
  ColumnExtra& more() {
    if (!extra) extra = std::make_unique<ColumnExtra>();
    return *extra;
  }
};

// What the header, its units and limits rows and the choice settle for a
// column before its fields are read.
struct ColumnSetup {
  bool is_id = false;
  bool read = false;         // classified into values and kinds
  // The read that keeps its values and kinds: 0 this one, else a later
  // read of its round's columns (this one only counts, checks and notes).
  std::size_t round = 0;
  bool named = false;        // asked for by name or number: text is an error
  bool unnamed = false;      // the header left its name empty
  std::string unit;
  double stated_limit = not_entered;  // from a detection-limit row
};

// One stretch of the table's rows, read on its own: its lines counted
// from 0 at its first, its rows from 0, joined to the others in order.
struct Part {
  std::string_view text;
  std::size_t first_place = 0;         // in the shared columns
  std::size_t places = 0;              // the most rows it can hold: its line ends (+1 for an unended last line)
  std::size_t table_places = 0;        // the same for the whole table
  std::size_t rows = 0;                // its rows, once joined
  std::vector<ColumnState> states;
  std::vector<std::int32_t> lines;
  std::vector<std::string> ids;
  CoordinateReader coordinates;
  std::string thousands;               // the first grouped number's separator
  std::optional<TableError> error;     // the first, which ends the stretch
  std::ptrdiff_t error_field = -1;     // its field; -1 for the row as a whole
  std::optional<UnclosedQuote> unclosed;
  bool foreign = false;                // bytes that are not plain UTF-8 (not read then)
  std::int64_t line_ends = 0;          // the lines the stretch spans
  std::size_t line_feeds = 0;          // its '\n' bytes
};

// UTF-8 throughout, and no end mark of old DOS files.
bool plain_utf8(std::string_view text) { return text.find('\x1A') == std::string_view::npos && is_utf8(text); }

std::size_t line_feeds(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The rows a stretch of `feeds` line feeds can hold at most: a row ends at
// a line end (LF, CR LF or CR) or at the end of the text.
std::size_t places_for(std::string_view text, std::size_t feeds) {
  std::size_t ends = feeds;
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
    if (at + 1 == text.size() || text[at + 1] != '\n') ++ends;
  const bool ended = !text.empty() && (text.back() == '\n' || text.back() == '\r');
  return ends + (ended ? 0 : 1);
}

// The text cut into stretches of about `bytes`, each ending after a line
// feed (the last at the text's end). A cut inside a quoted field is found
// when the stretch before it ends in an open quote.
std::vector<std::string_view> cut_at_line_ends(std::string_view text, std::size_t bytes) {
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    std::size_t end = text.size();
    if (bytes < text.size())
      if (const std::size_t feed = text.find('\n', bytes - 1); feed != std::string_view::npos) end = feed + 1;
    parts.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return parts;
}

// Which columns a read keeps: those within a budget of values (0: all),
// or, for a later read of columns left out, the columns at these fields
// alone (nothing else read: no id, no coordinates).
struct Selection {
  std::size_t value_budget = 0;
  std::optional<std::vector<std::size_t>> only;
};

class TableReader {
 public:
  TableReader(std::string_view path, const ReadOptions& options, const Layout& layout, const Selection& selection)
      : options_(options), selection_(selection), decimal_comma_(layout.decimal_comma) {
    table_.path = path;
    table_.format.delimiter = layout.delimiter;
    table_.format.decimal = layout.decimal_comma ? DecimalMark::comma : DecimalMark::point;
    for (const std::string& code : options.missing_codes) missing_codes_.push_back(lower_ascii(trim_blanks(code)));
    user_codes_ = !missing_codes_.empty();
  }

  // Step 1: the names, and which columns are read.
  std::optional<TableError> choose(std::vector<std::string> names, std::vector<bool> unnamed,
                                   std::int64_t header_line, const ColumnChoice& choice) {
    table_.names = std::move(names);
    table_.format.header_line = header_line;
    setups_.resize(table_.names.size());
    for (std::size_t j = 0; j < unnamed.size() && j < setups_.size(); ++j) setups_[j].unnamed = unnamed[j];
    if (choice.id) {
      auto j = find_column(*choice.id, header_line);
      if (auto* error = std::get_if<TableError>(&j)) return std::move(*error);
      id_column_ = std::get<std::size_t>(j);
      setups_[id_column_].is_id = true;
    }
    for (const std::string& typed : choice.columns) {
      auto j = find_column(typed, header_line);
      if (auto* error = std::get_if<TableError>(&j)) return std::move(*error);
      ColumnSetup& setup = setups_[std::get<std::size_t>(j)];
      setup.read = setup.named = true;
    }
    std::optional<std::size_t> x, y;
    for (auto [typed, found] : {std::pair{&choice.x, &x}, std::pair{&choice.y, &y}}) {
      if (!*typed) continue;
      auto j = find_column(**typed, header_line);
      if (auto* error = std::get_if<TableError>(&j)) return std::move(*error);
      *found = std::get<std::size_t>(j);
    }
    coordinates_.choose(table_.names, x, y, decimal_comma_);
    if (!choice.id) find_id_by_name();
    if (choice.columns.empty()) {
      for (std::size_t j = 0; j < setups_.size(); ++j)
        setups_[j].read = !setups_[j].is_id && (choice.all_columns || !coordinates_.is_coordinate(j));
      list_set_aside_ = true;
      // A first column without a name may hold R's row names: read as the
      // id and as numbers both, and judged once its fields are known.
      if (!choice.id && id_column_ >= setups_.size() && !setups_.empty() && setups_[0].unnamed) {
        setups_[0].is_id = true;
        id_column_ = 0;
        row_names_ = true;
      }
    }
    if (selection_.only) restrict_to(*selection_.only);
    return std::nullopt;
  }

  // A later read of some columns: each is read as the first read read
  // it, and nothing else is, so the other columns cost only their
  // splitting.
  void restrict_to(const std::vector<std::size_t>& fields) {
    std::vector<bool> wanted(setups_.size(), false);
    for (const std::size_t j : fields)
      if (j < wanted.size()) wanted[j] = true;
    for (std::size_t j = 0; j < setups_.size(); ++j) {
      setups_[j].read = setups_[j].read && wanted[j];
      setups_[j].is_id = false;
    }
    id_column_ = std::numeric_limits<std::size_t>::max();
    row_names_ = false;
    list_set_aside_ = false;
    coordinates_ = CoordinateReader();
  }

  // A line right under the header whose fields are all units: each
  // column's unit, and no data.
  bool units_row(std::span<const FieldSpan> fields, std::int64_t line) {
    if (table_.format.units_line != 0) return false;
    bool any = false;
    for (std::size_t j = 0; j < fields.size(); ++j) {
      const std::string word = content_of(fields[j]);
      if (word.empty()) continue;
      if (j >= setups_.size() || !is_unit_word(word)) return false;
      any = true;
    }
    if (!any) return false;
    for (std::size_t j = 0; j < fields.size() && j < setups_.size(); ++j)
      if (std::string unit = content_of(fields[j]); !unit.empty()) setups_[j].unit = std::move(unit);
    table_.format.units_line = line;
    note(line, "the units of the columns, not data");
    return true;
  }

  // A line under the header that starts LOR, DL, ... and holds numbers:
  // the columns' detection limits, and no data.
  bool limits_row(std::span<const FieldSpan> fields, std::int64_t line) {
    if (table_.format.limits_line != 0 || fields.empty() || !is_limits_label(content_of(fields[0]))) return false;
    std::vector<std::pair<std::size_t, double>> limits;
    for (std::size_t j = 1; j < fields.size(); ++j) {
      const std::string word = content_of(fields[j]);
      if (word.empty()) continue;
      const FieldValue value = classify_field(word, decimal_comma_, NegativeRule::value, options_.precision);
      if (j >= setups_.size() || value.kind != FieldClass::number) return false;
      limits.emplace_back(j, value.value);
    }
    for (const auto& [j, limit] : limits) setups_[j].stated_limit = limit;
    table_.format.limits_line = line;
    note(line, "the columns' detection limits (" + quoted(content_of(fields[0])) + "), not data");
    return true;
  }

  void row_names(std::int64_t line) {
    note(line, "the header names one column fewer than the lines below: the first column holds row names");
  }

  void preamble(std::int64_t line) {
    if (table_.format.preamble_lines++ == 0) preamble_first_ = line;
    preamble_last_ = line;
  }

  // Step 2: the rows, from `first_line` on. The text above them (the
  // header and what is above it) holds `header_feeds` line ends; each
  // stretch's text goes to `release` once read. With `check_bytes`, a
  // stretch reads only plain UTF-8, and foreign_bytes() says when one
  // held other bytes (the rows are not read then).
  std::optional<TableError> read_rows(std::string_view body, std::int64_t first_line, std::size_t header_feeds,
                                      const std::function<void(std::string_view)>& release, bool check_bytes) {
    check_bytes_ = check_bytes;
    const std::vector<std::string_view> texts = cut_at_line_ends(body, part_bytes(body.size()));
    std::vector<Part> parts(texts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) parts[k].text = texts[k];
    place_parts(parts, header_feeds, release);
    share_rounds(selection_.value_budget);
    std::atomic<std::size_t> bytes_read{0};
    run_tasks(parts.size(), std::max(1u, options_.threads), [&](std::size_t k) {
      read_part(parts[k]);
      if (release) release(parts[k].text);
      if (options_.progress) options_.progress(bytes_read += parts[k].text.size(), body.size());
    });
    foreign_bytes_ = std::any_of(parts.begin(), parts.end(), [](const Part& part) { return part.foreign; });
    if (foreign_bytes_) return std::nullopt;
    // Stretches that cannot be joined as they are (a cut inside a quoted
    // field, words whose counts a stretch could not keep) are read again
    // as one.
    if (parts.size() > 1 && !joinable(parts)) {
      parts.clear();
      parts.emplace_back();
      parts[0].text = body;
      place_parts(parts, header_feeds, nullptr);
      read_part(parts[0]);
      if (release) release(body);
    }
    return join(parts, first_line);
  }

 private:
  // Each stretch's line feeds and places in the columns, which are made
  // anew: the line ends of the stretches before it; and the rows to expect
  // in all, the line feeds above the rows counted too.
  void place_parts(std::vector<Part>& parts, std::size_t header_feeds,
                   const std::function<void(std::string_view)>& release) {
    run_tasks(parts.size(), std::max(1u, options_.threads), [&](std::size_t k) {
      parts[k].line_feeds = line_feeds(parts[k].text);
      parts[k].places = places_for(parts[k].text, parts[k].line_feeds);
      if (release) release(parts[k].text);
    });
    std::size_t feeds = header_feeds;
    for (const Part& part : parts) feeds += part.line_feeds;
    expected_rows_ = feeds + 1;
    places_ = 0;
    for (Part& part : parts) {
      part.first_place = places_;
      places_ += part.places;
    }
    for (Part& part : parts) part.table_places = places_;
    shared_ = std::make_unique<SharedColumn[]>(setups_.size());
  }

  // The read columns in rounds, in table order: each round the columns
  // whose places fit in the budget together, and its first one always (a
  // first column that may hold row names opens none: it may turn out to
  // be the id). This read keeps round 0.
  void share_rounds(std::size_t budget) {
    if (budget == 0) return;
    std::size_t round = 0, used = 0;
    bool opened = false;  // the round holds a column that is no id
    for (ColumnSetup& setup : setups_) {
      if (!setup.read) continue;
      if (opened && used + places_ > budget) ++round, used = 0, opened = false;
      setup.round = round;
      used += places_;
      opened = opened || !setup.is_id;
    }
  }

  // A few stretches a thread, none above part_bytes nor, but for a
  // smaller part_bytes, below a megabyte (a stretch's columns are kept
  // apart until joined, and many small ones leave the memory in holes).
  std::size_t part_bytes(std::size_t text) const {
    const std::size_t most = std::max<std::size_t>(options_.part_bytes, 1);
    const std::size_t least = std::min<std::size_t>(most, std::size_t{1} << 20);
    return std::clamp<std::size_t>(text / (4 * std::max(1u, options_.threads)), least, most);
  }

  // One stretch, its lines and rows counted from 0.
  void read_part(Part& part) const {
    if (check_bytes_ && !plain_utf8(part.text)) {
      part.foreign = true;
      return;
    }
    part.states.resize(setups_.size());
    for (std::size_t j = 0; j < setups_.size(); ++j) part.states[j].column = &shared_[j];
    part.coordinates = coordinates_;
    part.lines.reserve(part.line_feeds + 1);
    if (id_column_ < setups_.size()) part.ids.reserve(part.line_feeds + 1);
    RowSplitter rows(part.text, table_.format.delimiter, 0);
    std::span<const FieldSpan> fields;
    std::int64_t line = 0;
    while (rows.next(fields, line)) {
      part.error = add(part, fields, line);
      if (part.error) return;
    }
    part.unclosed = rows.unclosed();
    part.line_ends = rows.line();
  }

  // Whether stretches read apart give the table read as one: none but the
  // last ends in an open quote (a cut inside a quoted field: the one
  // after it would start inside the field), and no column kept with a
  // note on its words has words a stretch could not count.
  bool joinable(const std::vector<Part>& parts) const {
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
      if (parts[k].error) return true;  // the error ends the reading where it is
      if (parts[k].unclosed) return false;
    }
    for (std::size_t j = 0; j < setups_.size(); ++j) {
      std::int64_t words = 0, filled = 0;
      bool short_counts = false;
      for (const Part& part : parts) {
        const ColumnState& state = part.states[j];
        filled += state.filled;
        if (!state.extra) continue;
        words += state.extra->word_count;
        short_counts |= state.extra->more_words;
      }
      const bool noted =
          words > 0 && words * 10 <= filled && words * 10 <= static_cast<std::int64_t>(expected_rows_);
      if (setups_[j].read && short_counts && noted) return false;
    }
    return true;
  }

  // The stretches one after the other: the first error in the table's
  // order, or every row in its place.
  std::optional<TableError> join(std::vector<Part>& parts, std::int64_t first_line) {
    std::vector<std::int64_t> lines_before(parts.size()), rows_before(parts.size());
    std::vector<std::int64_t> words_before(setups_.size(), 0);
    std::int64_t line = first_line, rows = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      Part& part = parts[k];
      lines_before[k] = line;
      rows_before[k] = rows;
      if (auto failure = first_failure(part, line, words_before)) return failure;
      if (part.unclosed) {
        UnclosedQuote where = *part.unclosed;
        where.line += line;
        return unclosed_quote(where);
      }
      for (std::size_t j = 0; j < setups_.size(); ++j)
        if (part.states[j].extra) words_before[j] += part.states[j].extra->word_count;
      line += part.line_ends;
      rows += static_cast<std::int64_t>(part.lines.size());
    }
    table_.lines.reserve(static_cast<std::size_t>(rows));
    if (id_column_ < setups_.size()) table_.ids.reserve(static_cast<std::size_t>(rows));
    for (std::size_t k = 0; k < parts.size(); ++k) {
      Part& part = parts[k];
      for (const std::int32_t l : part.lines) table_.lines.push_back(static_cast<std::int32_t>(lines_before[k] + l));
      part.rows = part.lines.size();
      std::vector<std::int32_t>().swap(part.lines);
      std::move(part.ids.begin(), part.ids.end(), std::back_inserter(table_.ids));
      std::vector<std::string>().swap(part.ids);
      coordinates_.join(std::move(part.coordinates), lines_before[k]);
      if (table_.format.thousands.empty()) table_.format.thousands = std::move(part.thousands);
    }
    states_.resize(setups_.size());
    run_tasks(setups_.size(), std::max(1u, options_.threads),
              [&](std::size_t j) { join_column(parts, j, lines_before, rows_before); });
    return std::nullopt;
  }

  // The stretch's first failure in the table's order (by line, then by
  // field): the one that ended it, a line past the limit, or a number
  // with the other decimal mark in a column still read there.
  std::optional<TableError> first_failure(Part& part, std::int64_t line,
                                          const std::vector<std::int64_t>& words_before) const {
    struct Failure {
      std::int64_t line;
      std::ptrdiff_t field;
      TableError error;
    };
    std::optional<Failure> first;
    const auto consider = [&](std::int64_t at, std::ptrdiff_t field, auto make) {
      if (!first || at < first->line || (at == first->line && field < first->field)) first = Failure{at, field, make()};
    };
    if (part.error)
      consider(line + part.error->line, part.error_field, [&] {
        TableError e = *part.error;
        e.line += line;
        return e;
      });
    if (!part.lines.empty() && line + part.lines.back() > line_limit) {
      const auto over = *std::find_if(part.lines.begin(), part.lines.end(),
                                      [&](std::int32_t l) { return line + l > line_limit; });
      consider(line + over, -1,
               [&] { return error(line + over, "", "more than " + std::to_string(line_limit) + " lines"); });
    }
    for (std::size_t j = 0; j < setups_.size(); ++j) {
      const ColumnExtra* more = part.states[j].extra.get();
      if (!more || !more->other_mark || !setups_[j].read) continue;
      const OtherMark& mark = *more->other_mark;
      if ((words_before[j] + mark.words_before) * 10 > static_cast<std::int64_t>(expected_rows_)) continue;
      consider(line + mark.line, static_cast<std::ptrdiff_t>(j), [&] {
        return error(line + mark.line, table_.names[j], not_a_number(mark.text, decimal_comma_, options_.precision));
      });
    }
    if (!first) return std::nullopt;
    return std::move(first->error);
  }

  // Column j of every stretch into one: the rows of each stretch that
  // stored nothing made missing, the stretches' rows moved together where
  // a stretch had fewer rows than line ends, the words and limits in the
  // table's order.
  void join_column(std::vector<Part>& parts, std::size_t j, const std::vector<std::int64_t>& lines_before,
                   const std::vector<std::int64_t>& rows_before) {
    ColumnState& joined = states_[j];
    SharedColumn& column = shared_[j];
    std::size_t length = 0;  // to the last row with a value
    for (std::size_t k = 0; k < parts.size(); ++k) {
      ColumnState& state = parts[k].states[j];
      joined.filled += state.filled;
      joined.least = std::min(joined.least, state.least);
      if (state.extra) join_extra(joined.more(), *state.extra, lines_before[k], rows_before[k]);
      if (state.stored > 0) length = static_cast<std::size_t>(rows_before[k]) + state.stored;
    }
    if (!column.values.empty()) {
      for (std::size_t k = 0; k < parts.size(); ++k) {
        const Part& part = parts[k];
        const ColumnState& state = part.states[j];
        const std::size_t from = part.first_place + (state.values != nullptr ? state.written : 0);
        const std::size_t to = part.first_place + part.rows;
        std::fill(column.values.begin() + std::ptrdiff_t(from), column.values.begin() + std::ptrdiff_t(to), not_entered);
        std::fill(column.kinds.begin() + std::ptrdiff_t(from), column.kinds.begin() + std::ptrdiff_t(to), FieldKind::missing);
        const auto row = static_cast<std::size_t>(rows_before[k]);
        if (row != part.first_place && part.rows > 0) {
          std::copy(column.values.begin() + std::ptrdiff_t(part.first_place), column.values.begin() + std::ptrdiff_t(to),
                    column.values.begin() + std::ptrdiff_t(row));
          std::copy(column.kinds.begin() + std::ptrdiff_t(part.first_place), column.kinds.begin() + std::ptrdiff_t(to),
                    column.kinds.begin() + std::ptrdiff_t(row));
        }
      }
      column.values.resize(length);
      column.kinds.resize(length);
    }
    joined.joined_values = std::move(column.values);
    joined.joined_kinds = std::move(column.kinds);
    for (Part& part : parts) part.states[j] = ColumnState();
  }

  static void join_extra(ColumnExtra& joined, const ColumnExtra& later, std::int64_t line, std::int64_t row) {
    joined.word_count += later.word_count;
    joined.more_words |= later.more_words;
    for (const Word& w : later.words) {
      auto seen = std::find_if(joined.words.begin(), joined.words.end(), [&](const Word& x) { return x.text == w.text; });
      if (seen != joined.words.end()) {
        seen->count += w.count;
      } else if (joined.words.size() < words_named) {
        joined.words.push_back({w.text, w.count, w.first_line + line});
      } else {
        joined.more_words = true;
      }
    }
    for (const std::int32_t r : later.unknown_rows) joined.unknown_rows.push_back(static_cast<std::int32_t>(r + row));
    if (std::isnan(later.limit)) return;
    if (std::isnan(joined.limit)) {
      joined.limit = later.limit;
    } else if (joined.limit != later.limit) {
      joined.several_limits = true;
    }
    joined.several_limits |= later.several_limits;
  }

  // One row of a stretch.
  std::optional<TableError> add(Part& part, std::span<const FieldSpan> fields, std::int64_t line) const {
    if (line > line_limit) return error(line, "", "more than " + std::to_string(line_limit) + " lines");
    if (fields.size() > setups_.size())
      if (auto surplus = surplus_field(fields, line)) return surplus;
    if (auto bad = part.coordinates.add(fields, line, table_.path)) return bad;
    const std::size_t row = part.lines.size();
    part.lines.push_back(static_cast<std::int32_t>(line));
    const std::size_t width = std::min(fields.size(), setups_.size());
    if (id_column_ < setups_.size() && id_column_ >= width) part.ids.emplace_back();
    for (std::size_t j = 0; j < width; ++j) {
      const ColumnSetup& setup = setups_[j];
      ColumnState& state = part.states[j];
      const FieldSpan& field = fields[j];
      const bool empty = field.plain && field.begin == field.end;
      if (empty) {
        if (setup.is_id) part.ids.emplace_back();
        continue;
      }
      ++state.filled;
      if (setup.is_id) part.ids.push_back(content_of(field));
      if (!setup.read) continue;
      if (user_codes_ && is_user_code(content_of(field))) continue;
      FieldValue value;
      if (field.plain) [[likely]] {
        value = classify_field(field.view(), decimal_comma_, options_.negatives, options_.precision);
        // The common field: a plain number, stored as it is.
        if (value.kind == FieldClass::number && !value.grouped) [[likely]] {
          take(part, state, setup, row, value.value, FieldKind::number);
          continue;
        }
      } else {
        value = classify_field(content_of(field), decimal_comma_, options_.negatives, options_.precision);
      }
      if (auto bad = uncommon_field(part, state, j, row, value, field, line)) {
        part.error_field = static_cast<std::ptrdiff_t>(j);
        return bad;
      }
    }
    return std::nullopt;
  }

  // Any other field: a code, a limit, a grouped number, a word.
  std::optional<TableError> uncommon_field(Part& part, ColumnState& state, std::size_t j, std::size_t row,
                                           const FieldValue& value, const FieldSpan& field, std::int64_t line) const {
    switch (value.kind) {
      case FieldClass::missing: return std::nullopt;
      case FieldClass::text: return word(state, j, content_of(field), line);
      case FieldClass::below_unknown:
        state.more().unknown_rows.push_back(static_cast<std::int32_t>(row));
        take(part, state, setups_[j], row, not_entered, FieldKind::below_detection);
        return std::nullopt;
      case FieldClass::below_detection: {
        ColumnExtra& more = state.more();
        if (std::isnan(more.limit)) {
          more.limit = value.value;
        } else if (more.limit != value.value) {
          more.several_limits = true;
        }
        break;
      }
      case FieldClass::number:
      case FieldClass::above_limit: break;
    }
    if (value.grouped && part.thousands.empty()) part.thousands = separator_in(content_of(field));
    take(part, state, setups_[j], row, entered_value(value, options_.detection), field_kind(value.kind));
    return std::nullopt;
  }

 public:
  bool foreign_bytes() const { return foreign_bytes_; }

  TableError unclosed_quote(const UnclosedQuote& where) const {
    const std::string column =
        where.field < table_.names.size() ? table_.names[where.field] : std::to_string(where.field + 1);
    return error(where.line, column, "quote opened here is never closed");
  }

  // Step 3: the analysed columns in table order, the notes beside them.
  Table finish(TextEncoding encoding) {
    table_.format.encoding = std::string(encoding_name(encoding));
    std::vector<std::string> names;
    std::vector<std::size_t> kept;
    for (std::size_t j = 0; j < states_.size(); ++j) {
      const ColumnSetup& setup = setups_[j];
      // Spreadsheets leave columns with neither name nor value at the end.
      if (setup.unnamed && states_[j].filled == 0 && !setup.is_id && !setup.named) continue;
      kept.push_back(j);
    }
    // Words in more than a tenth of the rows: a column of text.
    for (std::size_t j = 0; j < states_.size(); ++j)
      if (setups_[j].read && states_[j].extra && states_[j].extra->word_count * 10 > std::int64_t(expected_rows_))
        leave_out(j);
    table_.columns.reserve(static_cast<std::size_t>(
        std::count_if(kept.begin(), kept.end(), [&](std::size_t j) { return setups_[j].read; })));
    if (row_names_) judge_row_names();
    for (const std::size_t j : kept) {
      ColumnState& state = states_[j];
      ColumnSetup& setup = setups_[j];
      const int index = static_cast<int>(names.size());
      names.push_back(std::move(table_.names[j]));
      const std::string& name = names.back();
      ColumnExtra none;
      ColumnExtra& more = state.extra ? *state.extra : none;
      if (setup.read && more.word_count > 0) judge_words(j, name);
      if (!more.note.empty()) table_.left_out.push_back(std::move(more.note));
      if (list_set_aside_ && !setup.read) {
        const char* role = setup.is_id ? "id" : coordinates_.is_coordinate(j) ? "coordinate" : nullptr;
        std::string why = role != nullptr ? role : more.why;
        if (!why.empty()) table_.set_aside.push_back({index, std::move(why)});
      }
      if (setup.read) {
        NumericColumn column{name,
                             index,
                             std::move(state.joined_values),
                             std::move(state.joined_kinds),
                             std::move(setup.unit),
                             static_cast<std::int32_t>(more.word_count),
                             j,
                             setup.round == 0,
                             setup.round};
        if (column.unit.empty()) column.unit = unit_in_name(name);
        take_limit(more, state.least, setup.stated_limit, column);
        table_.columns.push_back(std::move(column));
      }
      state = ColumnState();
    }
    table_.names = std::move(names);
    if (table_.format.preamble_lines > 0) {
      const std::string what = preamble_last_ == preamble_first_
                                   ? "a line above the header, passed as a preamble"
                                   : "lines " + std::to_string(preamble_first_) + " to " +
                                         std::to_string(preamble_last_) + " above the header, passed as a preamble";
      table_.notes.insert(table_.notes.begin(), error(preamble_first_, "", what).to_string());
    }
    format_note();
    table_.coordinates = coordinates_.finish(table_.left_out);
    return std::move(table_);
  }

 private:
  // With no -i, a column named as samples are: id, sample, sample_id,
  // sampleid, sample id, site, station or name, in any letter case, blanks
  // and underscores alike.
  void find_id_by_name() {
    static constexpr std::string_view id_names[] = {"id", "sample", "sampleid", "site", "station", "name"};
    for (std::size_t j = 0; j < table_.names.size(); ++j) {
      std::string folded;
      for (const char c : table_.names[j])
        if (c != ' ' && c != '_') folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      if (std::find(std::begin(id_names), std::end(id_names), folded) == std::end(id_names)) continue;
      setups_[j].is_id = true;
      id_column_ = j;
      table_.notes.push_back(table_.path + ": " + quoted(table_.names[j]) + " taken as the samples' id (-i names another)");
      return;
    }
  }

  // Unique whole numbers or unique texts (R's row names keep their numbers
  // after rows are removed, so gaps are no matter): the id, not a column of
  // numbers. Anything else, and the column is what its fields say.
  void judge_row_names() {
    ColumnSetup& setup = setups_[0];
    ColumnState& state = states_[0];
    std::unordered_set<std::string_view> seen;
    bool unique = !table_.ids.empty();
    bool all_whole = true, any_number = false;
    for (const std::string& id : table_.ids) {
      if (id.empty() || !seen.insert(id).second) {
        unique = false;
        break;
      }
      double value = 0;
      const bool number = parse_number(id, false, value);
      any_number |= number;
      all_whole &= number && value == std::floor(value);
    }
    if (unique && (all_whole || !any_number)) {
      setup.read = false;
      if (state.extra) state.extra->note.clear();
      table_.notes.push_back(table_.path + ": the first column, without a name, holds unique row names: taken as the "
                             "samples' id");
      return;
    }
    setup.is_id = false;
    id_column_ = std::numeric_limits<std::size_t>::max();
    table_.ids.clear();
  }

  // A field's value and kind into the stretch's rows of the column, when
  // the read keeps them.
  [[gnu::always_inline]] static void take(const Part& part, ColumnState& state, const ColumnSetup& setup,
                                          std::size_t row, double value, FieldKind kind) {
    if (kind == FieldKind::number) state.least = std::min(state.least, value);
    if (setup.round == 0) store(part, state, row, value, kind);
  }

  [[gnu::always_inline]] static void store(const Part& part, ColumnState& state, std::size_t row, double value,
                                           FieldKind kind) {
    if (state.written != row || state.values == nullptr) [[unlikely]]
      make_place(part, state, row);
    state.values[row] = value;
    state.kinds[row] = kind;
    state.written = state.stored = row + 1;
  }

  // The column is made at the first value of any stretch, with a place
  // for every row; the missing fields before a value take their places
  // only then.
  [[gnu::noinline]] static void make_place(const Part& part, ColumnState& state, std::size_t row) {
    if (row >= part.places) std::abort();  // more rows than line ends: cannot be
    if (state.values == nullptr) {
      SharedColumn& column = *state.column;
      std::call_once(column.made, [&] {
        stats::resize_large(column.values, part.table_places);
        stats::resize_large(column.kinds, part.table_places);
      });
      state.values = column.values.data() + part.first_place;
      state.kinds = column.kinds.data() + part.first_place;
    }
    std::fill(state.values + state.written, state.values + row, not_entered);
    std::fill(state.kinds + state.written, state.kinds + row, FieldKind::missing);
    state.written = row;
  }

  bool is_user_code(const std::string& text) const {
    return std::find(missing_codes_.begin(), missing_codes_.end(), lower_ascii(text)) != missing_codes_.end();
  }

  // A field that is neither number nor code: in a column asked for, an
  // error; else a word counted. A number with the other decimal mark is
  // the error too, unless words already made the column one of text (more
  // than a tenth of the rows): which it is is known when the stretches
  // are joined.
  std::optional<TableError> word(ColumnState& state, std::size_t j, const std::string& text, std::int64_t line) const {
    if (setups_[j].named) return error(line, table_.names[j], not_a_number(text, decimal_comma_, options_.precision));
    ColumnExtra& more = state.more();
    if (other_mark_number(text, decimal_comma_)) {
      if (!more.other_mark) more.other_mark = OtherMark{text, line, more.word_count};
      return std::nullopt;
    }
    ++more.word_count;
    auto seen = std::find_if(more.words.begin(), more.words.end(), [&](const Word& w) { return w.text == text; });
    if (seen != more.words.end()) {
      ++seen->count;
    } else if (more.words.size() < words_named) {
      more.words.push_back({text, 1, line});
    } else {
      more.more_words = true;
    }
    return std::nullopt;
  }

  void leave_out(std::size_t j) {
    ColumnState& state = states_[j];
    ColumnExtra& more = state.more();
    const Word& first = more.words.front();
    setups_[j].read = false;
    more.note = error(first.first_line, table_.names[j], not_a_number(first.text, decimal_comma_, options_.precision))
                     .to_string() +
                 "; the column is left out";
    more.why = "text: " + quoted(first.text) + " on line " + std::to_string(first.first_line);
    ColumnVector<double>().swap(state.joined_values);
    ColumnVector<FieldKind>().swap(state.joined_kinds);
    std::vector<std::int32_t>().swap(more.unknown_rows);
  }

  // Nine in ten fields numbers or codes: the words are missing values,
  // named in a note; fewer, and the column is text.
  void judge_words(std::size_t j, const std::string& name) {
    const ColumnState& state = states_[j];
    const ColumnExtra& more = *state.extra;
    if (more.word_count * 10 > state.filled) {
      leave_out(j);
      return;
    }
    std::vector<std::string> parts;
    std::int64_t named = 0;
    for (const Word& w : more.words) {
      parts.push_back(quoted(w.text) + (w.count == 1 ? " once" : " " + std::to_string(w.count) + " times") +
                      ", first on line " + std::to_string(w.first_line));
      named += w.count;
    }
    std::string text = name + ": " + join(parts, "; ");
    if (named < more.word_count) text += "; " + std::to_string(more.word_count - named) + " other words";
    table_.notes.push_back(table_.path + ": " + text + ": not numbers, read as missing");
  }

  // Codes for below an unknown limit take the column's limit: the one its
  // detection-limit row states, else the one its "<x" fields all give,
  // else its least value (the values are set only in a column held).
  void take_limit(const ColumnExtra& state, double least, double stated_limit, NumericColumn& column) {
    if (state.unknown_rows.empty()) return;
    double limit = not_entered;
    std::string whence;
    if (!std::isnan(stated_limit)) {
      limit = stated_limit, whence = "the detection-limit row's";
    } else if (!std::isnan(state.limit) && !state.several_limits) {
      limit = state.limit, whence = "the limit the column states";
    } else if (std::isfinite(least)) {
      limit = least, whence = "the column's least value";
    }
    const double entered = std::isnan(limit) ? not_entered
                                             : entered_value({limit, FieldClass::below_detection}, options_.detection);
    if (column.held)
      for (const std::int32_t row : state.unknown_rows) column.values[std::size_t(row)] = entered;
    const std::string count = std::to_string(state.unknown_rows.size());
    const std::string what = column.name + ": " + count + (state.unknown_rows.size() == 1 ? " field" : " fields") +
                             " below an unknown detection limit";
    table_.notes.push_back(table_.path + ": " + what +
                           (std::isnan(limit) ? ": no limit known, left out"
                                              : ": the limit taken is " + shortest(limit) + ", " + whence));
  }

  void format_note() {
    const TableFormat& f = table_.format;
    std::vector<std::string> parts;
    if (f.encoding.rfind("UTF-8", 0) != 0) parts.push_back("read as " + f.encoding);
    if (f.delimiter != Delimiter::comma) parts.push_back("fields separated by " + std::string(delimiter_words(f.delimiter)));
    if (f.decimal == DecimalMark::comma) parts.push_back("a decimal comma");
    if (!f.thousands.empty()) parts.push_back(quoted(f.thousands) + " between groups of three digits");
    if (!parts.empty()) table_.notes.insert(table_.notes.begin(), table_.path + ": " + join(parts, ", "));
  }

  static std::string join(const std::vector<std::string>& parts, std::string_view between) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? std::string(between) : "") + parts[i];
    return text;
  }

  static std::string shortest(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
  }

  // The separator a grouped number used (the first byte that is not a
  // digit, a sign or the mark, with the rest of its character).
  std::string separator_in(std::string_view text) const {
    text = trim_blanks(text);
    if (!text.empty() && (text.front() == '<' || text.front() == '>')) text = trim_blanks(text.substr(1));
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if ((c >= '0' && c <= '9') || c == '+' || c == '-') continue;
      std::size_t length = 1;
      while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
      return std::string(text.substr(i, length));
    }
    return {};
  }

  void note(std::int64_t line, const std::string& text) {
    table_.notes.push_back(error(line, "", text).to_string());
  }

  // A name as it stands in the header, else a 1-based number, else a
  // name alike but for letter case, blanks, underscores and a unit.
  std::variant<std::size_t, TableError> find_column(const std::string& typed, std::int64_t header_line) const {
    auto named = std::find(table_.names.begin(), table_.names.end(), typed);
    if (named != table_.names.end()) return static_cast<std::size_t>(named - table_.names.begin());
    if (is_digits(typed)) {
      const std::string count = std::to_string(table_.names.size());
      const std::size_t number = typed.size() > 9 ? 0 : std::stoul(typed);
      if (number < 1 || number > table_.names.size())
        return error(header_line, "", "no column " + typed + ": the table has " + count + " columns");
      return number - 1;
    }
    const std::string key = loose_name(typed);
    std::vector<std::size_t> alike;
    if (!key.empty())
      for (std::size_t j = 0; j < table_.names.size(); ++j)
        if (loose_name(table_.names[j]) == key) alike.push_back(j);
    if (alike.size() == 1) return alike.front();
    std::vector<std::string> listed;
    if (alike.size() > 1) {
      for (const std::size_t j : alike) listed.push_back(quoted(table_.names[j]));
      return error(header_line, "", "the column " + quoted(typed) + " could be " + join(listed, " or ") +
                                        "; name it as the header does");
    }
    constexpr std::size_t shown = 30;
    for (std::size_t j = 0; j < table_.names.size() && j < shown; ++j) listed.push_back(quoted(table_.names[j]));
    std::string names = join(listed, ", ");
    if (table_.names.size() > shown) names += ", ... (" + std::to_string(table_.names.size()) + " in all)";
    return error(header_line, "", "no column named " + quoted(typed) +
                                      (table_.names.empty() ? "; the table has no columns" : "; the columns are " + names));
  }

  // Fields past the last column: empty ones (a trailing delimiter) are
  // nothing lost; any other is an error at the first of them.
  std::optional<TableError> surplus_field(std::span<const FieldSpan> fields, std::int64_t line) const {
    for (std::size_t j = setups_.size(); j < fields.size(); ++j) {
      if (fields[j].plain && fields[j].begin == fields[j].end) continue;
      std::string width = std::to_string(setups_.size());
      return error(line, std::to_string(j + 1),
                   quoted(content_of(fields[j])) + " is past the last column (the table has " + width + ")");
    }
    return std::nullopt;
  }

  TableError error(std::int64_t line, std::string column, std::string message) const {
    return {table_.path, line, std::move(column), std::move(message)};
  }

  const ReadOptions& options_;
  Selection selection_;
  bool decimal_comma_;
  std::size_t expected_rows_ = 0;
  bool check_bytes_ = false;
  bool foreign_bytes_ = false;  // the line ends, as the most rows there can be
  std::vector<std::string> missing_codes_;  // in lower case
  bool user_codes_ = false;
  Table table_;
  std::vector<ColumnSetup> setups_;
  std::vector<ColumnState> states_;  // the stretches' columns joined
  std::unique_ptr<SharedColumn[]> shared_;
  std::size_t places_ = 0;           // the rows the table can have
  std::size_t id_column_ = std::numeric_limits<std::size_t>::max();
  bool row_names_ = false;       // the first column may hold row names
  bool list_set_aside_ = false;  // no columns named: every column is accounted for
  std::int64_t preamble_first_ = 0, preamble_last_ = 0;
  CoordinateReader coordinates_;
};

ReadResult failed(TableError error) { return {std::nullopt, std::move(error), nullptr}; }

}  // namespace

void fill_missing_tail(NumericColumn& column, std::size_t rows) {
  if (column.values.size() >= rows) return;
  column.values.resize(rows, not_entered);
  column.kinds.resize(rows, FieldKind::missing);
}

namespace {

// The first few lines, each cut to its start, for a message that says
// what the table looks like.
std::vector<std::string> first_lines_of(std::string_view text) {
  constexpr std::size_t shown_lines = 3, shown_bytes = 60;
  std::vector<std::string> lines;
  while (!text.empty() && lines.size() < shown_lines) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    if (end > 0) lines.emplace_back(text.substr(0, std::min(end, shown_bytes)));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

}  // namespace

namespace {

using Release = std::function<void(std::string_view)>;

// Where the splitter stands: the text from there on, and its line.
struct Place {
  std::string_view text;
  std::int64_t line = 0;
};
Place place_of(const RowSplitter& rows) { return {rows.rest(), rows.line()}; }

// The table from its text, as UTF-8; `release` gets each stretch of the
// rows' text once it is read. With `foreign`, the text is the table's
// bytes as they stand, taken for UTF-8 without an end mark: nothing is
// returned but *foreign set when a byte says otherwise.
ReadResult read_text(std::string_view path, std::string_view text, TextEncoding encoding, const ColumnChoice& choice,
                     const ReadOptions& options, const Selection& selection, const Release& release, bool* foreign) {
  // A failure from bytes taken for what they are not would be wrong.
  const auto checked = [&](TableError error) {
    if (foreign != nullptr && !plain_utf8(text)) {
      *foreign = true;
      return ReadResult{};
    }
    return failed(std::move(error));
  };
  std::int64_t first_line = 1;
  if (options.skip > 0) {
    std::int64_t passed = 0;
    text = after_lines(text, options.skip, passed);
    first_line += passed;
  }
  auto found = find_layout(path, text, first_line, options);
  if (auto* error = std::get_if<TableError>(&found)) return checked(std::move(*error));
  const Layout& layout = std::get<Layout>(found);
  std::vector<std::string> first_lines = first_lines_of(text);

  TableReader reader(path, options, layout, selection);
  RowSplitter rows(text, layout.delimiter, first_line);
  std::span<const FieldSpan> fields;
  std::int64_t line = 0;
  // The rows start where the header and the rows of units and limits
  // under it end (at the first line, without a header).
  Place body = place_of(rows);
  bool have_row = rows.next(fields, line);
  for (std::size_t passed = 0; layout.header && passed < *layout.header && have_row; ++passed) {
    reader.preamble(line);
    body = place_of(rows);
    have_row = rows.next(fields, line);
  }
  const bool header = layout.header && have_row;
  std::vector<std::string> written;  // the header's fields as they stand
  if (header) {
    if (layout.row_names) {
      written.emplace_back();
      reader.row_names(line);
    }
    for (const FieldSpan& field : fields) written.push_back(content_of(field));
  }
  std::vector<std::string> names = header ? header_names(written) : numbered_names(have_row ? fields.size() : 0);
  std::vector<bool> unnamed(names.size(), false);
  for (std::size_t j = 0; j < written.size(); ++j) unnamed[j] = written[j].empty();
  if (auto error = reader.choose(std::move(names), std::move(unnamed), header ? line : 0, choice))
    return checked(std::move(*error));
  if (header) {
    body = place_of(rows);
    for (int special = 0; special < 2 && rows.next(fields, line); ++special) {
      if (!reader.units_row(fields, line) && !reader.limits_row(fields, line)) break;
      body = place_of(rows);
    }
  }
  const std::string_view above = text.substr(0, static_cast<std::size_t>(body.text.data() - text.data()));
  std::size_t feeds = line_feeds(above);
  if (feeds == 0 && text.find('\n') == std::string_view::npos)
    feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));  // line ends of old Macs
  if (foreign != nullptr && !plain_utf8(above)) {
    *foreign = true;
    return {};
  }
  auto error = reader.read_rows(body.text, body.line, feeds, release, foreign != nullptr);
  if (reader.foreign_bytes()) {
    *foreign = true;
    return {};
  }
  if (error) return failed(std::move(*error));
  Table table = reader.finish(encoding);
  table.first_lines = std::move(first_lines);
  return {std::move(table), std::nullopt, nullptr};
}

// The usual table is UTF-8 without an end mark: its stretches are read as
// they stand, each checking its own bytes first, and the table is decoded
// whole only when one of them says it is not.
ReadResult read_bytes(std::string_view path, std::string_view bytes, const ColumnChoice& choice,
                      const ReadOptions& options, const Selection& selection, const Release& release) {
  if (!bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF")) {
    const bool mark = bytes.starts_with("\xEF\xBB\xBF");
    bool foreign = false;
    ReadResult plain = read_text(path, bytes.substr(mark ? 3 : 0), mark ? TextEncoding::utf8_with_mark : TextEncoding::utf8,
                                 choice, options, selection, release, &foreign);
    if (!foreign) return plain;
  }
  const DecodedText decoded = decode_table_bytes(bytes);
  return read_text(path, table_body(decoded.text(bytes)), decoded.encoding, choice, options, selection, release,
                   nullptr);
}

// A file's bytes, mapped where it can be (then a stretch read is given
// back to the system at once, so the text is never held whole beside the
// values), else read into memory (standard input, a pipe).
class TableBytes {
 public:
  ~TableBytes() {
    if (mapped_ != nullptr) ::munmap(mapped_, size_);
  }
  // An error message, or none.
  std::optional<std::string> load(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
      size_ = static_cast<std::size_t>(status.st_size);
      void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
      if (at != MAP_FAILED) {
        mapped_ = static_cast<char*>(at);
        return std::nullopt;
      }
      text_.reserve(size_ + 1);
    }
    std::size_t used = 0;
    for (;;) {
      if (used == text_.size()) text_.resize(std::max<std::size_t>(text_.capacity(), used + 65536));
      const ssize_t got = ::read(descriptor, text_.data() + used, text_.size() - used);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::string("cannot read the table: ") + std::strerror(errno);
      if (got == 0) break;
      used += std::size_t(got);
    }
    text_.resize(used);
    return std::nullopt;
  }
  std::string_view bytes() const { return mapped_ != nullptr ? std::string_view(mapped_, size_) : text_; }
  bool mapped() const { return mapped_ != nullptr; }
  // The whole pages of a stretch of the mapped file leave memory (they are
  // read from the file again if ever needed); other text stays.
  void release(std::string_view text) const {
    if (mapped_ == nullptr || text.data() < mapped_ || text.data() + text.size() > mapped_ + size_) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + text.size()) / page * page;
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }

 private:
  char* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string text_;
};

// When a file was last changed, and how long it is.
struct FileStamp {
  std::int64_t size = 0, seconds = 0, nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stamp_of(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return std::nullopt;
  return FileStamp{status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

}  // namespace

// A table file, mapped and held open for the reads of the columns the
// first read left out.
struct LaterColumns::Source {
  Source(std::string path, ColumnChoice choice, ReadOptions options)
      : path(std::move(path)), choice(std::move(choice)), options(std::move(options)) {}
  ~Source() {
    if (descriptor >= 0) ::close(descriptor);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  ReadResult read(const Selection& selection) const {
    return read_bytes(path, bytes.bytes(), choice, options, selection,
                      [this](std::string_view text) { bytes.release(text); });
  }
  // Whether the file is still as it was first read (a mapped file
  // written over shows its new bytes).
  bool unchanged() const { return descriptor < 0 || stamp_of(descriptor) == stamp; }

  std::string path;
  ColumnChoice choice;
  ReadOptions options;
  TableBytes bytes;
  int descriptor = -1;
  std::optional<FileStamp> stamp;
};

LaterColumns::LaterColumns(std::unique_ptr<Source> source) : source_(std::move(source)) {}
LaterColumns::~LaterColumns() = default;

std::optional<TableError> LaterColumns::read(Table& table, const std::vector<std::size_t>& which) const {
  const TableError changed{table.path, 0, "", "the table changed while it was read; nothing is written"};
  Selection selection;
  selection.only.emplace();
  for (const std::size_t c : which) selection.only->push_back(table.columns.at(c).field);
  if (!source_->unchanged()) return changed;
  ReadResult again = source_->read(selection);
  if (again.error) return again.error;
  if (!source_->unchanged() || again.table->lines != table.lines) return changed;
  for (const std::size_t c : which) {
    NumericColumn& column = table.columns[c];
    auto read = std::find_if(again.table->columns.begin(), again.table->columns.end(),
                             [&](const NumericColumn& a) { return a.field == column.field; });
    if (read == again.table->columns.end()) return changed;
    column.values = std::move(read->values);
    column.kinds = std::move(read->kinds);
    column.held = true;
  }
  return std::nullopt;
}

ReadResult read_table_text(std::string_view path, std::string_view bytes, const ColumnChoice& choice,
                           const ReadOptions& options) {
  return read_bytes(path, bytes, choice, options, Selection{}, nullptr);
}

ReadResult read_table(const std::string& path, const ColumnChoice& choice, const ReadOptions& options) {
  // "-" is standard input, read as a file is, and left open.
  const bool standard_input = path == "-";
  const int descriptor = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return failed({path, 0, "", std::string("cannot open the table: ") + std::strerror(errno)});
  auto source = std::make_unique<LaterColumns::Source>(path, choice, options);
  // The later reads go without the progress line: the analysis has its own.
  source->options.progress = nullptr;
  const std::optional<std::string> cannot = source->bytes.load(descriptor);
  if (!standard_input && source->bytes.mapped() && !cannot) {
    source->descriptor = descriptor;
    source->stamp = stamp_of(descriptor);
  } else if (!standard_input) {
    ::close(descriptor);
  }
  if (cannot) return failed({path, 0, "", *cannot});
  // Only a mapped file can be read again.
  const Selection selection{.value_budget = source->bytes.mapped() ? options.value_budget : 0, .only = std::nullopt};
  ReadResult result = read_bytes(path, source->bytes.bytes(), choice, options, selection,
                                 [&](std::string_view text) { source->bytes.release(text); });
  if (result.table && std::any_of(result.table->columns.begin(), result.table->columns.end(),
                                  [](const NumericColumn& c) { return !c.held; }))
    result.later = std::make_shared<const LaterColumns>(std::move(source));
  return result;
}

}  // namespace geoscreen
