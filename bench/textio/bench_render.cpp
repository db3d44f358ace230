// Field rendering beside std::to_chars on the same values: a G15.5 field
// (the results files' layout) against to_chars with five significant
// digits, and the free-format real field against to_chars with nine; the
// shortest to_chars form as the fastest mark.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "textio/render.h"

namespace {

// Survey-like values: magnitudes from 10^-4 to 10^6, either sign, with a
// few zeros among them.
const std::vector<float>& sample_values() {
  static const std::vector<float> values = [] {
    std::mt19937 random(42);
    std::vector<float> v(4096);
    for (std::size_t i = 0; i < v.size(); ++i) {
      double exponent = -4.0 + 10.0 * static_cast<double>(random()) / 4294967296.0;
      float x = static_cast<float>(std::pow(10.0, exponent));
      v[i] = i % 64 == 0 ? 0.0f : (random() & 1 ? -x : x);
    }
    return v;
  }();
  return values;
}

template <class Render>
void run(benchmark::State& state, Render render) {
  const std::vector<float>& values = sample_values();
  char out[32];
  std::size_t i = 0;
  for (auto _ : state) {
    render(values[i], out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_GeneralField_G15_5(benchmark::State& state) {
  run(state, [](float x, char* out) { textio::render_general(x, 15, 5, out); });
}
void BM_ToChars_General5(benchmark::State& state) {
  run(state, [](float x, char* out) { std::to_chars(out, out + 32, x, std::chars_format::general, 5); });
}
// The shortest round-trip form: to_chars at its fastest.
void BM_ToChars_Shortest(benchmark::State& state) {
  run(state, [](float x, char* out) { std::to_chars(out, out + 32, x); });
}
void BM_FreeRealField(benchmark::State& state) {
  run(state, [](float x, char* out) { textio::render_free_real(x, out); });
}
void BM_ToChars_General9(benchmark::State& state) {
  run(state, [](float x, char* out) { std::to_chars(out, out + 32, x, std::chars_format::general, 9); });
}

BENCHMARK(BM_GeneralField_G15_5);
BENCHMARK(BM_ToChars_General5);
BENCHMARK(BM_FreeRealField);
BENCHMARK(BM_ToChars_General9);
BENCHMARK(BM_ToChars_Shortest);

}  // namespace
