// Layout strings such as "(I3,': ',3G12.4)": parsed once into a flat list
// of descriptors, then walked for each write or read statement.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/record_stream.h"
#include "textio/records.h"

namespace textio {

struct Descriptor {
  enum class Kind : std::uint8_t {
    Literal, Skip, Slash, Text, Integer, Fixed, General, Exponent, GroupOpen, GroupClose, End
  };
  Kind kind = Kind::End;
  std::int16_t count = 1;     // copies of a data descriptor, nX's n, a group's repeat
  std::int16_t width = 0;     // field width; 0 for A alone
  std::int16_t decimals = 0;  // d of Fw.d, Gw.d, Ew.d
  std::uint32_t text_begin = 0;
  std::uint32_t text_length = 0;  // a literal's characters in Layout::literals
};

struct Layout {
  std::vector<Descriptor> descriptors;  // the final one is End
  std::string literals;                 // literal texts, doubled apostrophes undone
  std::size_t reversion = 0;            // where the walk resumes when items remain
  bool reversion_has_data = false;      // resuming there can take an item
  std::string_view literal(const Descriptor& d) const {
    return std::string_view(literals).substr(d.text_begin, d.text_length);
  }
};

// Parses text into layout; kOk, or kErrorLayoutSyntax when it is not a
// well-formed layout of the supported descriptors ('text', nX, A, Aw, Iw,
// Fw.d, Gw.d, Ew.d, /, n(...), repeat counts; blanks and tabs ignored,
// names in either case; counts and widths from 1 to 1024, at most 16
// nested groups).
Outcome parse_layout(std::string_view text, Layout& layout);

// One write statement: the items through the layout, finished records to sink.
Outcome write_with_layout(const Layout& layout, std::span<const OutItem> items, RecordSink& sink);

// One read statement: records from source through the layout into items;
// kEnd when the file ends.
Outcome read_with_layout(const Layout& layout, std::span<const InItem> items, RecordSource& source);

}  // namespace textio
