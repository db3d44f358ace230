#include "geoscreen/table_split.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "geoscreen/field_value.h"

namespace geoscreen {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr char end_of_file_mark = '\x1A';
// Enough lines to see the shape of a table, few enough to cost nothing.
constexpr int lines_for_detection = 20;

char delimiter_byte(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::comma: return ',';
    case Delimiter::semicolon: return ';';
    case Delimiter::tab: return '\t';
    default: return 0;
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view table_body(std::string_view text) {
  if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
  for (std::size_t at = text.find(end_of_file_mark); at != std::string_view::npos;
       at = text.find(end_of_file_mark, at + 1)) {
    if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') return text.substr(0, at);
  }
  return text;
}

Delimiter detect_delimiter(std::string_view text) {
  constexpr std::array<char, 3> candidates = {'\t', ';', ','};  // in order of preference
  std::array<std::int64_t, 3> first{}, least{};
  std::array<bool, 3> same{true, true, true};
  int lines = 0;
  std::size_t p = 0;
  while (p < text.size() && lines < lines_for_detection) {
    std::array<std::int64_t, 3> counts{};
    bool quoted = false, content = false;
    bool comment = text[p] == '#';
    for (; p < text.size() && (quoted || (text[p] != '\n' && text[p] != '\r')); ++p) {
      char c = text[p];
      if (c == '"') quoted = !quoted;
      if (!is_blank(c)) content = true;
      for (std::size_t k = 0; k < candidates.size(); ++k)
        if (!quoted && c == candidates[k]) ++counts[k];
    }
    if (p < text.size() && text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;
    ++p;
    if (comment || !content) continue;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      if (lines == 0) first[k] = least[k] = counts[k];
      same[k] = same[k] && counts[k] == first[k];
      least[k] = std::min(least[k], counts[k]);
    }
    ++lines;
  }
  constexpr std::array<Delimiter, 3> kinds = {Delimiter::tab, Delimiter::semicolon, Delimiter::comma};
  for (std::size_t k = 0; k < candidates.size(); ++k)
    if (same[k] && least[k] > 0) return kinds[k];
  std::size_t best = 0;
  for (std::size_t k = 1; k < candidates.size(); ++k)
    if (least[k] > least[best]) best = k;
  return least[best] > 0 ? kinds[best] : Delimiter::space;
}

std::string field_text(const FieldSpan& field) {
  if (field.plain) return std::string(field.view());
  std::string text;
  const char* p = field.begin + 1;  // after the opening quote
  for (; p < field.end; ++p) {
    if (*p == '"') {
      if (p + 1 < field.end && p[1] == '"') {
        text += '"';
        ++p;
        continue;
      }
      ++p;
      break;
    }
    text += *p;
  }
  text.append(p, field.end);  // what follows the closing quote, as it stands
  return std::string(trim_blanks(text));
}

RowSplitter::RowSplitter(std::string_view text, Delimiter delimiter)
    : p_(text.data()), end_(text.data() + text.size()), delimiter_(delimiter_byte(delimiter)) {
  stops_[static_cast<unsigned char>('\n')] = stops_[static_cast<unsigned char>('\r')] = true;
  if (delimiter_ != 0) {
    stops_[static_cast<unsigned char>(delimiter_)] = true;
  } else {
    stops_[static_cast<unsigned char>(' ')] = stops_[static_cast<unsigned char>('\t')] = true;
  }
}

void RowSplitter::skip_line_end() {
  if (p_ == end_) return;
  if (*p_ == '\r' && p_ + 1 < end_ && p_[1] == '\n') ++p_;
  ++p_;
  ++line_;
}

void RowSplitter::skip_to_line_end() {
  while (!at_line_end()) ++p_;
}

void RowSplitter::skip_blanks() {
  while (p_ < end_ && (*p_ == ' ' || (*p_ == '\t' && delimiter_ != '\t'))) ++p_;
}

FieldSpan RowSplitter::bare_field() {
  const char* begin = p_;
  while (p_ < end_ && !stops_[static_cast<unsigned char>(*p_)]) ++p_;
  const char* end = p_;
  while (end > begin && is_blank(end[-1])) --end;
  return {begin, end, true};
}

// From the opening quote to the closing one; a doubled quote stands for
// one, and delimiters and line ends inside are part of the field. Text
// after the closing quote (up to the delimiter) is kept as it stands.
FieldSpan RowSplitter::quoted_field() {
  const char* opening = p_++;
  const char* content = p_;
  bool plain = true;
  while (p_ < end_) {
    if (*p_ == '"') {
      if (p_ + 1 < end_ && p_[1] == '"') {
        plain = false;
        p_ += 2;
        continue;
      }
      break;
    }
    if (*p_ == '\n' || *p_ == '\r') {
      skip_line_end();
    } else {
      ++p_;
    }
  }
  const char* content_end = p_;
  if (p_ < end_) ++p_;  // the closing quote
  FieldSpan rest = bare_field();
  if (rest.begin != rest.end) plain = false;
  if (!plain) return {opening, rest.end, false};
  std::string_view inside = trim_blanks({content, std::size_t(content_end - content)});
  return {inside.data(), inside.data() + inside.size(), true};
}

bool RowSplitter::next(std::vector<FieldSpan>& fields, std::int64_t& line) {
  fields.clear();
  while (p_ < end_) {
    if (*p_ == '#') {
      skip_to_line_end();
      skip_line_end();
      continue;
    }
    line = line_;
    bool field_follows = false;  // a delimiter was passed: a field, maybe empty, comes next
    for (;;) {
      skip_blanks();
      if (at_line_end()) {
        if (field_follows) fields.push_back({p_, p_, true});
        break;
      }
      if (delimiter_ != 0 && *p_ == delimiter_) {
        fields.push_back({p_, p_, true});
        ++p_;
        field_follows = true;
        continue;
      }
      fields.push_back(*p_ == '"' ? quoted_field() : bare_field());
      field_follows = delimiter_ != 0 && p_ < end_ && *p_ == delimiter_;
      if (field_follows) ++p_;
    }
    skip_line_end();
    if (!fields.empty()) return true;
  }
  return false;
}

}  // namespace geoscreen
