// Layout strings from arbitrary bytes: parse, then walk a write and a read
// with a few items. The input is a control byte, the layout text, a NUL and
// the bytes of the records to read.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "textio/layout.h"
#include "textio/record_stream.h"

namespace {

using namespace textio;

// Takes every record, checks its bound, and fails like a full disk after a
// few thousand so that a layout that writes records without end stops.
class CheckedSink final : public RecordSink {
 public:
  Outcome put(std::string_view record) override {
    if (record.size() > kMaxRecord) std::abort();
    return ++records_ > 4096 ? kErrorDeviceWrite : kOk;
  }

 private:
  int records_ = 0;
};

// Item values drawn from the record bytes, so that odd floats (NaN,
// infinities, subnormals) reach the field renderers too.
class Values {
 public:
  explicit Values(std::string_view bytes) : bytes_(bytes) {}
  std::uint32_t next32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return v;
  }

 private:
  std::uint8_t byte() { return bytes_.empty() ? 0x5A : static_cast<std::uint8_t>(bytes_[at_++ % bytes_.size()]); }
  std::string_view bytes_;
  std::size_t at_ = 0;
};

void write_items(const Layout& layout, unsigned control, std::string_view record_bytes) {
  static const char* const texts[] = {"", "ABC", "Copper in stream sediments (ppm)"};
  Values values(record_bytes);
  std::vector<OutItem> items;
  unsigned count = control % 8;
  for (unsigned i = 0; i < count; ++i) {
    std::uint32_t v = values.next32();
    switch ((control / 8 + i) % 3) {
      case 0: items.emplace_back(static_cast<std::int16_t>(v)); break;
      case 1: items.emplace_back(std::bit_cast<float>(v)); break;
      default: items.emplace_back(std::string_view(texts[v % 3])); break;
    }
  }
  CheckedSink sink;
  write_with_layout(layout, items, sink);
}

void read_items(const Layout& layout, unsigned control, std::string_view record_bytes) {
  char name[14], title[33], answer[1];
  std::int16_t number = 0;
  float reals[3] = {};
  std::vector<InItem> items;
  unsigned count = control % 5;
  for (unsigned i = 0; i < count; ++i) {
    switch ((control / 5 + i) % 5) {
      case 0: items.emplace_back(TextField{name, sizeof name}); break;
      case 1: items.emplace_back(TextField{title, sizeof title}); break;
      case 2: items.emplace_back(TextField{answer, sizeof answer}); break;
      case 3: items.emplace_back(number); break;
      default: items.emplace_back(std::span<float>(reals)); break;
    }
  }
  MemorySource source(record_bytes, (control & 0x80) != 0);
  read_with_layout(layout, items, source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  unsigned control = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t nul = rest.find('\0');
  std::string_view text = rest.substr(0, nul);
  std::string_view record_bytes = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

  Layout layout;
  if (parse_layout(text, layout) != kOk) {
    if (!layout.descriptors.empty()) std::abort();  // a failed parse leaves nothing behind
    return 0;
  }
  if (layout.descriptors.empty() || layout.descriptors.back().kind != Descriptor::Kind::End) std::abort();
  write_items(layout, control, record_bytes);
  read_items(layout, control, record_bytes);
  return 0;
}
