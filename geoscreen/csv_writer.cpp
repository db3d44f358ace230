#include "geoscreen/csv_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>

namespace geoscreen {

namespace {

// std::to_chars without a format gives the shortest text that reads back
// to the same value, switching to exponent form only where that is shorter.
template <typename Real>
void append_real(std::string& out, Real value) {
  if (std::isnan(value)) return;
  char digits[32];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Past this the buffer goes to the sink; large enough that the sink's
// writes cost little, small enough to stay in the cache.
constexpr std::size_t spill_size = 1 << 16;

}  // namespace

void append_shortest(std::string& out, float value) { append_real(out, value); }
void append_shortest(std::string& out, double value) { append_real(out, value); }

double shortest_as_double(float value) {
  if (!std::isfinite(value)) return value;
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  double result = 0;
  std::from_chars(digits, written.ptr, result);
  return result;
}

void append_csv_field(std::string& out, std::string_view text) {
  // One pass over the text (a search per character would make four).
  const bool quoted = std::any_of(text.begin(), text.end(),
                                  [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }) ||
                      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

CsvWriter::CsvWriter(Sink sink) : sink_(std::move(sink)) { buffer_.reserve(spill_size + 4096); }

std::string& CsvWriter::next_field() {
  if (row_started_) buffer_.push_back(',');
  row_started_ = true;
  return buffer_;
}

CsvWriter& CsvWriter::text(std::string_view field) {
  append_csv_field(next_field(), field);
  return *this;
}

CsvWriter& CsvWriter::field(std::string_view csv_field) {
  next_field().append(csv_field);
  return *this;
}

CsvWriter& CsvWriter::number(std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  next_field().append(digits, result.ptr);
  return *this;
}

template <typename Real>
void CsvWriter::cached_number(Real value) {
  // Compared bit for bit, so -0 and +0 keep their own texts.
  using Bits = std::conditional_t<sizeof(Real) == 4, std::uint32_t, std::uint64_t>;
  const std::uint64_t bits = std::bit_cast<Bits>(value);
  const LastKind kind = sizeof(Real) == 4 ? LastKind::single : LastKind::double_;
  if (last_kind_ != kind || bits != last_bits_) {
    last_text_.clear();
    append_shortest(last_text_, value);
    last_bits_ = bits;
    last_kind_ = kind;
  }
  next_field().append(last_text_);
}

CsvWriter& CsvWriter::number(float value) {
  cached_number(value);
  return *this;
}

CsvWriter& CsvWriter::number(double value) {
  cached_number(value);
  return *this;
}

CsvWriter& CsvWriter::boolean(bool value) {
  next_field().append(value ? "true" : "false");
  return *this;
}

CsvWriter& CsvWriter::empty() {
  next_field();
  return *this;
}

void CsvWriter::header(std::initializer_list<std::string_view> names) {
  for (const auto name : names) text(name);
  end_row();
}

void CsvWriter::end_row() {
  buffer_.push_back('\n');
  row_started_ = false;
  spill_if_large();
}

void CsvWriter::rows(std::string_view text) {
  buffer_.append(text);
  spill_if_large();
}

void CsvWriter::spill_if_large() {
  if (buffer_.size() < spill_size) return;
  sink_(buffer_);
  buffer_.clear();
}

void CsvWriter::finish() {
  if (!buffer_.empty()) sink_(buffer_);
  buffer_.clear();
}

}  // namespace geoscreen
