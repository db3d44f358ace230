// Free-format reading of arbitrary bytes into a mix of integer, real,
// real-array and text items.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "textio/free_format.h"
#include "textio/record_stream.h"

using namespace textio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  unsigned control = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::int16_t integers[2] = {};
  float real = 0.0f;
  float reals[4] = {};
  float none[1] = {};
  char text[8];
  std::vector<InItem> items;
  unsigned count = 1 + control % 6;
  for (unsigned i = 0; i < count; ++i) {
    switch ((control / 6 + i) % 6) {
      case 0: items.emplace_back(integers[0]); break;
      case 1: items.emplace_back(real); break;
      case 2: items.emplace_back(std::span<float>(reals)); break;
      case 3: items.emplace_back(std::span<float>(none, 0)); break;  // an empty array
      case 4: items.emplace_back(TextField{text, sizeof text}); break;
      default: items.emplace_back(integers[1]); break;
    }
  }
  MemorySource source(bytes, (control & 0x80) != 0);
  Outcome outcome = read_free_items(items, source);
  (void)outcome;
  // Whatever was read into a real is a finite single-precision value:
  // overflow is an input error, never an infinity.
  for (float v : {real, reals[0], reals[1], reals[2], reals[3]})
    if (!std::isfinite(v)) std::abort();
  return 0;
}
