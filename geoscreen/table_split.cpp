#include "geoscreen/table_split.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "geoscreen/field_value.h"

namespace geoscreen {

namespace {

constexpr char end_of_file_mark = '\x1A';
// No real field holds more; a quote still open past them was never closed.
constexpr std::size_t quoted_bytes_limit = 64 * 1024;
constexpr int quoted_line_ends_limit = 100;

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
  for (std::size_t at = text.find(end_of_file_mark); at != std::string_view::npos;
       at = text.find(end_of_file_mark, at + 1)) {
    if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') return text.substr(0, at);
  }
  return text;
}

std::string_view after_lines(std::string_view text, std::int64_t count, std::int64_t& passed) {
  std::size_t p = 0;
  passed = 0;
  while (passed < count && p < text.size()) {
    while (p < text.size() && text[p] != '\n' && text[p] != '\r') ++p;
    if (p < text.size() && text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;
    if (p < text.size()) ++p;
    ++passed;
  }
  return text.substr(p);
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

RowSplitter::RowSplitter(std::string_view text, Delimiter delimiter, std::int64_t first_line)
    : p_(text.data()), end_(text.data() + text.size()), line_(first_line), delimiter_(delimiter_byte(delimiter)) {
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
FieldSpan RowSplitter::quoted_field(std::int64_t line) {
  const char* opening = p_++;
  const char* content = p_;
  const std::int64_t first_line = line_;
  bool plain = true, closed = false;
  while (p_ < end_) {
    if (std::size_t(p_ - content) > quoted_bytes_limit || line_ - first_line > quoted_line_ends_limit) break;
    if (*p_ == '"') {
      if (p_ + 1 < end_ && p_[1] == '"') {
        plain = false;
        p_ += 2;
        continue;
      }
      closed = true;
      break;
    }
    if (*p_ == '\n' || *p_ == '\r') {
      skip_line_end();
    } else {
      ++p_;
    }
  }
  const char* content_end = p_;
  if (!closed) {
    unclosed_ = UnclosedQuote{line, count_};
    p_ = end_;
    return {opening, end_, false};
  }
  ++p_;  // the closing quote
  FieldSpan rest = bare_field();
  if (rest.begin != rest.end) plain = false;
  if (!plain) return {opening, rest.end, false};
  std::string_view inside = trim_blanks({content, std::size_t(content_end - content)});
  return {inside.data(), inside.data() + inside.size(), true, true};
}

// A row of only delimiters and blanks is a blank line; a quoted field,
// even an empty one, is content.
bool RowSplitter::has_content() const {
  for (std::size_t j = 0; j < count_; ++j)
    if (!fields_[j].plain || fields_[j].begin != fields_[j].end || fields_[j].quoted) return true;
  return false;
}

bool RowSplitter::next(std::span<const FieldSpan>& fields, std::int64_t& line) {
  while (p_ < end_ && !unclosed_) {
    count_ = 0;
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
        if (field_follows) add({p_, p_, true});
        break;
      }
      if (delimiter_ != 0 && *p_ == delimiter_) {
        add({p_, p_, true});
        ++p_;
        field_follows = true;
        continue;
      }
      add(*p_ == '"' ? quoted_field(line) : bare_field());
      field_follows = delimiter_ != 0 && p_ < end_ && *p_ == delimiter_;
      if (field_follows) ++p_;
    }
    skip_line_end();
    if (unclosed_) return false;
    if (has_content()) {
      fields = std::span<const FieldSpan>(fields_.data(), count_);
      return true;
    }
  }
  return false;
}

}  // namespace geoscreen
