// The screening pages: one page drawn and written as a 150 dpi PNG file,
// for each of the three pages of a 100,000-row survey column and for the
// first page of a 1,000,000-value column of distinct values (the thinned
// case); a column's three pages as one PDF; and 20 such columns' PDFs
// joined into one, the part of plots.pdf that waits for its last column.
// Goal: under 100 ms a PNG page. The analysis is made once, outside the
// timing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "bench/geoscreen/survey_column.h"
#include "geoscreen/column_analysis.h"
#include "geoscreen/pages.h"
#include "geoscreen/pages_pdf.h"
#include "plotting/cairo_device.h"

namespace {

const geoscreen::PageContext page_context{"survey.csv", "2026-01-01", false, 0.05};

const geoscreen::ColumnAnalysis& survey_analysis() {
  static const geoscreen::ColumnAnalysis analysis =
      geoscreen::analyse_column(bench_geoscreen::survey_column(100000), {});
  return analysis;
}

const geoscreen::ColumnAnalysis& distinct_analysis() {
  static const geoscreen::ColumnAnalysis analysis = [] {
    geoscreen::NumericColumn column;
    column.name = "E02";
    std::mt19937_64 random(7);
    std::lognormal_distribution<float> background(std::log(30.0f), 0.6f);
    column.values.resize(1000000);
    for (double& v : column.values) v = background(random);
    column.kinds.assign(column.values.size(), geoscreen::FieldKind::number);
    return geoscreen::analyse_column(column, {});
  }();
  return analysis;
}

std::string scratch(const char* name) {
  const auto folder = std::filesystem::temp_directory_path() / ("bench-pages-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

using PageFunction = void (*)(plotting::Device&, const geoscreen::ColumnAnalysis&,
                              const geoscreen::PageContext&);
const PageFunction pages[] = {geoscreen::draw_empirical_page, geoscreen::draw_estimated_page,
                              geoscreen::draw_transformation_page};

void draw_to(const std::string& path, int dots_per_inch, benchmark::State& state,
             const std::function<void(plotting::Device&)>& draw) {
  std::string error;
  auto device = plotting::CairoDevice::open(path, error, {plotting::letter_landscape, dots_per_inch, true});
  if (!device) {
    state.SkipWithError(error.c_str());
    return;
  }
  draw(*device);
  device->close();
  if (!device->error().empty()) state.SkipWithError(device->error().c_str());
}

void PngPage(benchmark::State& state) {
  const auto& column = state.range(1) == 0 ? survey_analysis() : distinct_analysis();
  const PageFunction page = pages[state.range(0) - 1];
  const std::string path = scratch("page.png");
  for (auto _ : state)
    draw_to(path, 150, state, [&](plotting::Device& device) { page(device, column, page_context); });
  state.SetLabel(state.range(1) == 0 ? "100,000-row survey column" : "1,000,000 distinct values");
}
BENCHMARK(PngPage)->ArgNames({"page", "large"})->Args({1, 0})->Args({2, 0})->Args({3, 0})->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void PdfColumn(benchmark::State& state) {
  const std::string path = scratch("pages.pdf");
  for (auto _ : state)
    draw_to(path, 150, state, [&](plotting::Device& device) {
      geoscreen::draw_column_pages(device, survey_analysis(), page_context);
    });
  state.SetLabel("three pages of a 100,000-row survey column");
}
BENCHMARK(PdfColumn)->Unit(benchmark::kMillisecond);

void PdfJoin(benchmark::State& state) {
  constexpr std::size_t columns = 20;
  auto device = plotting::CairoDevice::pdf_in_memory({plotting::letter_landscape, 150});
  geoscreen::draw_column_pages(*device, survey_analysis(), page_context);
  device->close();
  const std::string column = device->pdf_bytes();
  for (auto _ : state) {
    geoscreen::PdfJoin join(columns);
    for (std::size_t i = 0; i < columns; ++i) join.add(i, column);
    std::string error;
    benchmark::DoNotOptimize(join.joined(error));
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  state.SetLabel("20 columns' PDFs of three pages each");
}
BENCHMARK(PdfJoin)->Unit(benchmark::kMillisecond);

}  // namespace
