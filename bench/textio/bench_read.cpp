// One free-format read of a table row of four reals, beside the bare
// conversion of the same four numbers with std::from_chars: what the
// record layer adds to a row (splitting the line, finding the values,
// checking their form) over the conversion alone.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string_view>
#include <vector>

#include "textio/free_format.h"
#include "textio/record_stream.h"

namespace {

// A row as survey tables hold it: station, two coordinates, a value.
constexpr std::string_view row = "100001 431000.0 12.3456 6.21234e+06\r\n";
constexpr std::string_view numbers[] = {"100001", "431000.0", "12.3456", "6.21234e+06"};

void FreeFormatRowOfFourReals(benchmark::State& state) {
  float values[4] = {};
  std::vector<textio::InItem> items{std::span<float>(values)};
  for (auto _ : state) {
    textio::MemorySource source(row);
    textio::Outcome outcome = textio::read_free_items(items, source);
    benchmark::DoNotOptimize(outcome);
    benchmark::DoNotOptimize(values);
  }
}
BENCHMARK(FreeFormatRowOfFourReals);

void FromCharsOfTheSameFour(benchmark::State& state) {
  float values[4] = {};
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      std::string_view text = numbers[i];
      benchmark::DoNotOptimize(text);
      std::from_chars(text.data(), text.data() + text.size(), values[i]);
    }
    benchmark::DoNotOptimize(values);
  }
}
BENCHMARK(FromCharsOfTheSameFour);

}  // namespace
