#include "textio/free_format.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "textio/digits.h"
#include "textio/render.h"

namespace textio {
namespace {

constexpr std::size_t kIntegerField = 11;
constexpr std::size_t kRealField = 16;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }

// Starts the next record of a free-format write: its first place is blank.
Outcome next_record(OutputRecord& record, RecordSink& sink) {
  Outcome outcome = record.end(sink);
  return outcome == kOk ? record.skip(1) : outcome;
}

// A text longer than a whole record goes on over as many records as needed.
Outcome write_text(std::string_view text, OutputRecord& record, RecordSink& sink) {
  if (text.size() > record.room() && record.position() > 1) {
    Outcome outcome = next_record(record, sink);
    if (outcome != kOk) return outcome;
  }
  while (text.size() > record.room()) {
    std::size_t part = record.room();
    Outcome outcome = record.place(text.substr(0, part));
    if (outcome == kOk) outcome = next_record(record, sink);
    if (outcome != kOk) return outcome;
    text.remove_prefix(part);
  }
  return record.place(text);
}

std::size_t number_width(const OutItem& item) {
  return item.kind() == OutItem::Kind::Integer ? kIntegerField : kRealField;
}

// The characters of one number field at out.
void render_number(const OutItem& item, char* out) {
  if (item.kind() == OutItem::Kind::Integer)
    render_integer(item.integer(), static_cast<int>(kIntegerField), out);
  else
    render_free_real(item.real(), out);
}

Outcome write_number(const OutItem& item, bool after_number, OutputRecord& record,
                     RecordSink& sink) {
  std::size_t width = number_width(item);
  std::size_t gap = after_number ? 1 : 0;
  if (width + gap > record.room()) {
    Outcome outcome = next_record(record, sink);
    if (outcome != kOk) return outcome;
    gap = 0;
  }
  Outcome outcome = record.skip(gap);
  char* out = outcome == kOk ? record.field(width, outcome) : nullptr;
  if (out == nullptr) return outcome;
  render_number(item, out);
  return kOk;
}

// The characters of one value starting at text[at]: a quoted text up to
// its closing apostrophe, anything else up to the next separator.
std::size_t value_end(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '\'') {
    for (++at; at < text.size(); ++at) {
      if (text[at] != '\'') continue;
      if (at + 1 < text.size() && text[at + 1] == '\'') {
        ++at;
      } else {
        return at + 1;
      }
    }
    return at;
  }
  while (at < text.size() && !ends_value(text[at])) ++at;
  return at;
}

// A text value: between apostrophes (doubled ones undone) or as it stands;
// blank-padded or cut to the field.
void assign_text(std::string_view value, TextField field) {
  std::memset(field.data, ' ', field.length);
  bool quoted = !value.empty() && value[0] == '\'';
  if (quoted) value.remove_prefix(1);
  std::size_t n = 0;
  for (std::size_t i = 0; i < value.size() && n < field.length; ++i) {
    if (quoted && value[i] == '\'') {
      if (i + 1 == value.size()) break;
      ++i;
    }
    field.data[n++] = value[i];
  }
}

Outcome assign(const InSlots& slot, std::string_view value) {
  switch (slot.kind()) {
    case InItem::Kind::Integer: return parse_integer_value(value, slot.integer());
    case InItem::Kind::Text: assign_text(value, slot.text()); return kOk;
    default: return parse_real_value(value, slot.real());
  }
}

// Repeat counts are held here once past it: no read list comes near it, and
// a larger count only fills the places the list has left.
constexpr int kHeldRepeatCount = 1 << 30;

// A repeat count "r*" at the front of a value: r, or 0 when there is none.
// Any positive count is taken; one above kHeldRepeatCount is held there.
// A count that is not a positive number is an error of the item's type.
Outcome repeat_count(std::string_view value, const InSlots& slot, int& count,
                     std::size_t& prefix) {
  count = 0;
  prefix = 0;
  std::size_t star = value.find('*');
  if (star == std::string_view::npos || value[0] == '\'') return kOk;
  Outcome invalid = slot.kind() == InItem::Kind::Integer ? kErrorIntegerDigits : kErrorRealInvalid;
  if (star == 0) return invalid;
  for (std::size_t i = 0; i < star; ++i) {
    if (!is_digit(value[i])) return invalid;
    // A count that one more digit would take past the held count is held
    // at once, so the arithmetic never overflows.
    if (count < kHeldRepeatCount)
      count = count > kHeldRepeatCount / 10 ? kHeldRepeatCount : count * 10 + (value[i] - '0');
  }
  if (count == 0) return invalid;
  if (count > kHeldRepeatCount) count = kHeldRepeatCount;
  prefix = star + 1;
  return kOk;
}

// Single precision holds 10^0 to 10^10 exactly (5^10 < 2^24).
constexpr float exact_powers_of_ten[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                         1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int largest_exact_power = 10;
constexpr std::uint32_t exact_integer_limit = std::uint32_t{1} << 24;
static_assert(FLT_EVAL_METHOD == 0, "float operations must round to single precision");

// The digits of a mantissa: their value (held once it is far past 2^24)
// and the power of ten that the digits after the point scale it by.
struct Significand {
  std::uint64_t value = 0;
  int scale = 0;
};

// One real value as scanned: where it stopped, its parts, and whether what
// was seen so far can be a number at all.
struct RealText {
  Outcome outcome = kOk;     // kErrorSignOnly, kErrorRealInvalid or kOk
  const char* stop;          // the first character after the value
  bool negative = false;
  const char* mantissa_begin;
  const char* mantissa_end;
  bool standard = true;  // no exponent, or one written "e" / "E"
  int exponent = 0;
  Significand significand;
};

// Digits from p on, accumulated into value (held once it is far past 2^24,
// so that it never overflows); returns the first non-digit. The value is
// kept in a local: the bytes read through p could alias it, which would
// otherwise cost a load and a store for every digit.
[[gnu::always_inline]] inline const char* scan_digits(const char* p, const char* end, std::uint64_t& value) {
  constexpr std::uint64_t held = std::uint64_t{1} << 40;
  std::uint64_t v = value;
  for (; p < end; ++p) {
    unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    if (v < held) v = v * 10 + digit;
  }
  value = v;
  return p;
}

// Scans one real from p: an optional sign, digits with an optional point,
// and an optional exponent (E, e, D or d and a signed number, or a sign and
// digits alone). It stops at the first character that cannot continue the
// value, which the caller judges; the outcome says whether what came before
// it is a number.
RealText scan_real(const char* p, const char* end) {
  RealText real;
  bool signed_value = p < end && (*p == '+' || *p == '-');
  if (signed_value) real.negative = *p++ == '-';
  real.mantissa_begin = real.mantissa_end = real.stop = p;
  if (signed_value && p == end) {
    real.outcome = kErrorSignOnly;
    return real;
  }
  Significand& significand = real.significand;
  p = scan_digits(p, end, significand.value);
  std::ptrdiff_t digits = p - real.mantissa_begin;
  if (p < end && *p == '.') {
    const char* decimals = ++p;
    p = scan_digits(p, end, significand.value);
    significand.scale = static_cast<int>(decimals - p);
    digits += p - decimals;
  }
  real.stop = real.mantissa_end = p;
  if (digits == 0) {
    real.outcome = kErrorRealInvalid;
    return real;
  }
  if (p == end) return real;
  char c = *p;
  if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
    real.standard = c == 'e' || c == 'E';
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
  } else if (c == '+' || c == '-') {
    real.standard = false;
    ++p;
  } else {
    return real;  // no exponent: the value ends here
  }
  // The exponent's value is held at 100000 once past it: beyond that no
  // mantissa of one record can bring the scale back near 10^0.
  bool exponent_negative = p[-1] == '-';
  const char* exponent_digits = p;
  for (; p < end && is_digit(*p); ++p)
    if (real.exponent < 100000) real.exponent = real.exponent * 10 + (*p - '0');
  real.stop = p;
  if (p == exponent_digits) real.outcome = kErrorRealInvalid;
  if (exponent_negative) real.exponent = -real.exponent;
  return real;
}

// The common case of a table value: significant digits that fit in 24 bits
// and a scale within 10^-10 to 10^10. Both operands of the one
// multiplication or division are then exact floats, so its single rounding
// gives the correctly rounded value of the text, the same as from_chars.
// False when the value is outside that range.
[[gnu::always_inline]] inline bool exact_float(std::uint64_t significand, int scale, bool negative,
                                               float& value) {
  if (significand > exact_integer_limit) return false;
  float magnitude = 0.0f;
  if (significand != 0) {
    if (scale < -largest_exact_power || scale > largest_exact_power) return false;
    magnitude = static_cast<float>(significand);
    magnitude = scale < 0 ? magnitude / exact_powers_of_ten[-scale] : magnitude * exact_powers_of_ten[scale];
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool exact_real(const RealText& real, float& value) {
  return exact_float(real.significand.value, real.significand.scale + real.exponent, real.negative,
                     value);
}

// Eight bytes of the record from p on as one little-endian word, without
// reading outside the record: near its end the last eight bytes are loaded
// and shifted down, and a record shorter than eight bytes is copied. Places
// past the end read as zero bytes, which are not digits.
static_assert(std::endian::native == std::endian::little,
              "a word's first byte must be its lowest: the digit masks count from there");
[[gnu::always_inline]] inline std::uint64_t load_eight(const char* p, const char* begin,
                                                      const char* end) {
  std::size_t left = static_cast<std::size_t>(end - p);
  std::uint64_t word = 0;
  if (left >= 8) {
    std::memcpy(&word, p, 8);
  } else if (end - begin >= 8) {
    std::memcpy(&word, end - 8, 8);
    word = left == 0 ? 0 : word >> (8 * (8 - left));
  } else {
    std::memcpy(&word, p, left);
  }
  return word;
}

// How many of the word's bytes, from the first, are digits (8 when all
// are). A byte is a digit when its high half is 3 and adding 6 leaves it
// so; the carry out of a byte of 0xFA or more reaches only later bytes,
// which come after the first non-digit.
[[gnu::always_inline]] inline unsigned leading_digits(std::uint64_t word) {
  constexpr std::uint64_t high_halves = 0xF0F0F0F0F0F0F0F0ull;
  constexpr std::uint64_t threes = 0x3030303030303030ull;
  std::uint64_t not_three = (word & high_halves) ^ threes;
  std::uint64_t above_nine = ((word + 0x0606060606060606ull) & high_halves) ^ threes;
  std::uint64_t non_digits = not_three | above_nine;
  return non_digits == 0 ? 8 : static_cast<unsigned>(std::countr_zero(non_digits)) / 8;
}

// The value of the first n (1 to 8) digits of the word, the first one most
// significant: they are moved to the top, below them zeros lead, and pairs,
// fours and eights of digits are combined in three multiplications.
[[gnu::always_inline]] inline std::uint64_t digits_value(std::uint64_t word, unsigned n) {
  std::uint64_t v = (word - 0x3030303030303030ull) << (8 * (8 - n));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
  return (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
}

// A run of up to eight digits at p, read in one step: adds them to
// significand and returns their count, or -1 when a ninth digit follows
// (such a value is left to the general path).
[[gnu::always_inline]] inline int digit_run(const char* p, const char* begin, const char* end,
                                            std::uint64_t& significand) {
  std::uint64_t word = load_eight(p, begin, end);
  unsigned n = leading_digits(word);
  if (n == 0) return 0;
  if (n == 8 && end - p > 8 && is_digit(p[8])) return -1;
  significand = significand * powers_of_ten[n] + digits_value(word, n);
  return static_cast<int>(n);
}

// A real read straight from the record at text[at], in one pass, when it
// is written the everyday way (sign, up to eight digits, point, up to
// eight digits, then perhaps E or e and at most three exponent digits),
// ends at a separator or the record's end, and converts exactly in one
// float operation. Everything else (D exponents, repeat counts, long
// values, errors) is left to the general path and false returned; what is
// accepted here is read the same by scan_real and exact_real.
[[gnu::always_inline]] inline bool quick_real(std::string_view text, std::size_t& at, float& value) {
  const char* begin = text.data();
  const char* p = begin + at;
  const char* end = begin + text.size();
  bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  std::uint64_t significand = 0;
  int whole = digit_run(p, begin, end, significand);
  if (whole < 0) return false;
  p += whole;
  int scale = 0;
  if (p < end && *p == '.') {
    ++p;
    int decimals = digit_run(p, begin, end, significand);
    if (decimals < 0 || whole + decimals == 0) return false;  // long, or a point alone
    p += decimals;
    scale = -decimals;
  } else if (whole == 0) {
    return false;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool exponent_negative = p < end && *p == '-';
    if (p < end && (exponent_negative || *p == '+')) ++p;
    const char* digits = p;
    int exponent = 0;
    for (; p < end && p - digits < 3 && is_digit(*p); ++p) exponent = exponent * 10 + (*p - '0');
    if (p == digits) return false;
    scale += exponent_negative ? -exponent : exponent;
  }
  if (p != end && !ends_value(*p)) return false;
  if (!exact_float(significand, scale, negative, value)) return false;
  at = static_cast<std::size_t>(p - text.data());
  return true;
}

// A list of numbers alone makes one record when it has no more items than
// this: a blank, then fields of at most 16 places, each after a blank.
constexpr std::size_t kNumbersInOneRecord = (kMaxRecord - 1) / (kRealField + 1);

// The everyday write of a few numbers, made in one pass straight into the
// sink's buffer: room for the longest such record is reserved, the fields
// are rendered there and only the length reached is committed. False (and
// nothing written) when the list holds a text, is too long for one record,
// or the sink offers no room; the general walk then writes it.
bool write_numbers_in_place(std::span<const OutItem> items, RecordSink& sink, Outcome& outcome) {
  if (items.size() > kNumbersInOneRecord) return false;
  char* line = sink.reserve(1 + items.size() * (kRealField + 1));
  if (line == nullptr) return false;
  char* at = line;
  *at++ = ' ';
  for (const OutItem& item : items) {
    if (item.kind() == OutItem::Kind::Text) return false;
    if (at != line + 1) *at++ = ' ';
    render_number(item, at);
    at += number_width(item);
  }
  outcome = sink.commit(static_cast<std::size_t>(at - line));
  return true;
}

}  // namespace

Outcome write_free_items(std::span<const OutItem> items, RecordSink& sink) {
  if (Outcome outcome = kOk; write_numbers_in_place(items, sink, outcome)) return outcome;
  OutputRecord record;
  Outcome outcome = record.skip(1);
  bool after_number = false;
  for (const OutItem& item : items) {
    if (item.kind() == OutItem::Kind::Text) {
      outcome = write_text(item.text(), record, sink);
      after_number = false;
    } else {
      outcome = write_number(item, after_number && record.position() > 1, record, sink);
      after_number = true;
    }
    if (outcome != kOk) return outcome;
  }
  return record.end(sink);
}

namespace {

// The everyday row of a table: every item a real and every value on the
// first record, separated by blanks or tabs and short enough to convert
// exactly. False as soon as anything else is met; the general walk then
// reads the record again from its start, which gives the places already
// filled the same values.
bool read_plain_reals(std::span<const InItem> items, std::string_view record) {
  std::size_t at = 0;
  for (const InItem& item : items) {
    if (item.kind() != InItem::Kind::Real && item.kind() != InItem::Kind::Reals) return false;
    for (float *place = item.reals(), *end = place + item.count(); place != end; ++place) {
      while (at < record.size() && is_blank(record[at])) ++at;
      if (at == record.size() || !quick_real(record, at, *place)) return false;
    }
  }
  return true;
}

// The general walk of a read, from the start of its first record.
// Step 1: find the next value, skipping blanks, tabs and line ends (blank
// lines included). Step 2: a comma right after another comma, or first in
// the read, is a null value. Step 3: '/' ends the read. Step 4: r*value and
// r* give r values (or nulls) for the places that follow.
Outcome read_values(std::span<const InItem> items, std::string_view record, RecordSource& source) {
  Outcome outcome = kOk;
  std::size_t at = 0;
  bool after_comma = true;
  int repeats = 0;
  std::string_view repeated;  // "" for r* nulls; stays inside record
  for (InSlots slot(items); !slot.done(); slot.advance()) {
    if (repeats > 0) {
      --repeats;
      outcome = repeated.empty() ? kOk : assign(slot, repeated);
      if (outcome != kOk) return outcome;
      continue;
    }
    bool null = false;
    for (;;) {
      while (at < record.size() && is_blank(record[at])) ++at;
      if (at == record.size()) {
        outcome = source.next(record);
        if (outcome != kOk) return outcome;
        at = 0;
        continue;
      }
      if (record[at] == '/') return kOk;
      if (record[at] != ',') break;
      ++at;
      if (after_comma) {
        null = true;
        break;
      }
      after_comma = true;
    }
    if (null) continue;
    after_comma = false;
    if (slot.kind() == InItem::Kind::Real && quick_real(record, at, slot.real())) continue;
    std::size_t end = value_end(record, at);
    std::string_view value = record.substr(at, end - at);
    int count = 0;
    std::size_t prefix = 0;
    outcome = repeat_count(value, slot, count, prefix);
    if (outcome != kOk) return outcome;
    if (count > 0) {
      // The repeated value starts after the '*' and may be quoted.
      std::size_t value_at = at + prefix;
      end = prefix == value.size() ? value_at : value_end(record, value_at);
      repeated = record.substr(value_at, end - value_at);
      repeats = count - 1;
      value = repeated;
    }
    at = end;
    outcome = value.empty() ? kOk : assign(slot, value);
    if (outcome != kOk) return outcome;
  }
  return kOk;
}

}  // namespace

Outcome read_free_items(std::span<const InItem> items, RecordSource& source) {
  std::string_view record;
  Outcome outcome = source.next(record);
  if (outcome != kOk) return outcome;
  if (read_plain_reals(items, record)) return kOk;
  return read_values(items, record, source);
}

Outcome parse_integer_value(std::string_view text, std::int16_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return kErrorSignOnly;
  std::int32_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return kErrorIntegerDigits;
    if (magnitude <= 32768) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (magnitude > (negative ? 32768 : 32767)) return kErrorIntegerRange;
  value = static_cast<std::int16_t>(negative ? -magnitude : magnitude);
  return kOk;
}

// The grammar is checked by scan_real. Short values are converted exactly by
// exact_real; for the rest from_chars gives the correctly rounded
// float of the decimal text directly (never through a double, which would
// round twice). Exponents written with D or without a letter are rewritten
// as "e" first.
Outcome parse_real_value(std::string_view text, float& value) {
  const char* end = text.data() + text.size();
  RealText real = scan_real(text.data(), end);
  if (real.outcome != kOk) return real.outcome;
  if (real.stop != end) return kErrorRealInvalid;
  if (exact_real(real, value)) return kOk;
  // from_chars takes no '+' sign: start after it.
  char normal[kMaxRecord + 8];
  std::size_t length = 0;
  if (real.negative) normal[length++] = '-';
  const char* copied = real.standard ? end : real.mantissa_end;
  std::memcpy(normal + length, real.mantissa_begin, static_cast<std::size_t>(copied - real.mantissa_begin));
  length += static_cast<std::size_t>(copied - real.mantissa_begin);
  if (!real.standard) {
    normal[length++] = 'e';
    const char* e = real.mantissa_end;
    if (*e != '+' && *e != '-') ++e;  // the letter
    std::memcpy(normal + length, e, static_cast<std::size_t>(end - e));
    length += static_cast<std::size_t>(end - e);
  }
  float parsed = 0.0f;
  auto [last, error] = std::from_chars(normal, normal + length, parsed, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // Too large is not a real; too small quietly becomes a subnormal or zero.
    normal[length] = '\0';
    parsed = std::strtof(normal, nullptr);
    if (std::isinf(parsed)) return kErrorRealInvalid;
  } else if (error != std::errc() || last != normal + length) {
    return kErrorRealInvalid;
  }
  value = parsed;
  return kOk;
}

}  // namespace textio
