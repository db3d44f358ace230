// The table's text cut into rows and fields, in one pass over the bytes:
// quoted fields as in RFC 4180, LF, CR LF or CR line ends, blank lines and
// lines starting with '#' skipped. Fields are views into the text.
#pragma once

#include <cstdint>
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
  std::string_view view() const { return {begin, std::size_t(end - begin)}; }
};

// The content of a field: quotes removed, doubled quotes made single,
// blanks around it trimmed.
std::string field_text(const FieldSpan& field);

// The delimiter of a table found from its first lines: tab, semicolon or
// comma when it occurs the same number of times on each of them (in that
// order of preference), else the one that occurs most on every line, else
// runs of blanks. Never Delimiter::automatic.
Delimiter detect_delimiter(std::string_view text);

// The text without a leading UTF-8 byte-order mark, and ending before a
// Ctrl-Z that starts a line (the end mark of old DOS files).
std::string_view table_body(std::string_view text);

class RowSplitter {
 public:
  RowSplitter(std::string_view text, Delimiter delimiter);
  // The next row with at least one field, and the 1-based line it starts
  // on; false at the end of the text.
  bool next(std::vector<FieldSpan>& fields, std::int64_t& line);

 private:
  bool at_line_end() const { return p_ == end_ || *p_ == '\n' || *p_ == '\r'; }
  void skip_line_end();
  void skip_to_line_end();
  void skip_blanks();
  FieldSpan quoted_field();
  FieldSpan bare_field();

  const char* p_;
  const char* end_;
  std::int64_t line_ = 1;
  char delimiter_;         // 0 for runs of blanks
  bool stops_[256] = {};   // bytes that end a bare field
};

}  // namespace geoscreen
