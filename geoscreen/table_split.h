// The table's text cut into rows and fields, in one pass over the bytes:
// quoted fields as in RFC 4180, LF, CR LF or CR line ends, blank lines,
// lines of only delimiters and blanks, and lines starting with '#' skipped.
// Fields are views into the text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geoscreen/table.h"

namespace geoscreen {

// One field as it stands in the text. When plain, its content is
// [begin, end) itself (inside the quotes of a quoted field, blanks around
// trimmed); otherwise [begin, end) is the whole field from its opening
// quote, and field_text undoes the quoting.
struct FieldSpan {
  const char* begin = nullptr;
  const char* end = nullptr;
  bool plain = true;
  bool quoted = false;  // written in quotes (told apart only when plain)
  std::string_view view() const { return {begin, std::size_t(end - begin)}; }
};

// The content of a field: quotes removed, doubled quotes made single,
// blanks around it trimmed.
std::string field_text(const FieldSpan& field);

// The text ending before a Ctrl-Z that starts a line (the end mark of old
// DOS files).
std::string_view table_body(std::string_view text);

// The text after its first `count` lines (quotes not looked at), and how
// many lines that passed.
std::string_view after_lines(std::string_view text, std::int64_t count, std::int64_t& passed);

// A quoted field that is never closed, or that holds more than any real
// field does (64 KiB, or 100 line ends): where its quote opened.
struct UnclosedQuote {
  std::int64_t line = 0;
  std::size_t field = 0;  // 0-based position in its row
};

class RowSplitter {
 public:
  // first_line: the line number of the text's first line.
  RowSplitter(std::string_view text, Delimiter delimiter, std::int64_t first_line = 1);
  // The next row with at least one field that is not empty, and the
  // 1-based line it starts on; false at the end of the text, or at an
  // unclosed quote (then unclosed() says where). The fields stay valid
  // until the next call.
  bool next(std::span<const FieldSpan>& fields, std::int64_t& line);
  const std::optional<UnclosedQuote>& unclosed() const { return unclosed_; }
  // Where the splitter stands: the text not yet split, and its first line.
  std::string_view rest() const { return {p_, std::size_t(end_ - p_)}; }
  std::int64_t line() const { return line_; }

 private:
  bool at_line_end() const { return p_ == end_ || *p_ == '\n' || *p_ == '\r'; }
  void skip_line_end();
  void skip_to_line_end();
  void skip_blanks();
  FieldSpan quoted_field(std::int64_t line);
  FieldSpan bare_field();
  bool has_content() const;
  void add(const FieldSpan& field) {
    if (count_ == fields_.size()) fields_.resize(2 * fields_.size() + 16);
    fields_[count_++] = field;
  }

  const char* p_;
  const char* end_;
  std::int64_t line_ = 1;
  char delimiter_;         // 0 for runs of blanks
  bool stops_[256] = {};   // bytes that end a bare field
  std::vector<FieldSpan> fields_;  // the row's fields: the first count_ of them
  std::size_t count_ = 0;
  std::optional<UnclosedQuote> unclosed_;
};

}  // namespace geoscreen
