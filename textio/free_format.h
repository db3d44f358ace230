// Records written and read without a layout string.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "textio/record_stream.h"
#include "textio/records.h"

namespace textio {

// One free-format write: each record starts with a blank; texts as they
// are, integers as I11, reals in the 16-character free field, one blank
// between two numbers; an item that does not fit starts a new record.
Outcome write_free_items(std::span<const OutItem> items, RecordSink& sink);

// One free-format read: values separated by blanks, tabs, commas or line
// ends, spanning records; null values, r*value, r*, '/' ends the read; the
// rest of the last record is dropped. kEnd when the file ends first (the
// items filled so far keep their values).
Outcome read_free_items(std::span<const InItem> items, RecordSource& source);

// One free-format value as a 16-bit integer: sign and digits only.
Outcome parse_integer_value(std::string_view text, std::int16_t& value);

// One free-format value as a real: sign, digits with an optional point, an
// optional exponent (E, e, D or d and a signed number, or a sign and digits
// alone); the correctly rounded single-precision value.
Outcome parse_real_value(std::string_view text, float& value);

}  // namespace textio
