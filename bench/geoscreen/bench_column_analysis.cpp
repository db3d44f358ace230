// One column's whole analysis (intake, summary, mixture, sort, EDF, steps,
// robust thresholds, anomalies) on a column like the screening benchmark's
// tables: a lognormal background with anomalies in about 4% of the rows,
// three significant digits so values repeat, 0.3% missing, values under the
// 2% quantile written "<DL". Time per value should stay flat from 100,000
// to 1,000,000 values, up to the log n of the sort.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "bench/geoscreen/survey_column.h"
#include "geoscreen/column_analysis.h"
#include "geoscreen/table.h"

namespace {

void AnalyseColumn(benchmark::State& state) {
  const auto column = bench_geoscreen::survey_column(static_cast<std::size_t>(state.range(0)));
  const geoscreen::AnalysisOptions options;
  for (auto _ : state) {
    auto analysis = geoscreen::analyse_column(column, options);
    benchmark::DoNotOptimize(analysis);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(AnalyseColumn)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same with every value distinct (no rounding): as many EDF steps and
// significance levels as values, the costliest case for the steps.
void AnalyseColumnAllDistinct(benchmark::State& state) {
  geoscreen::NumericColumn column;
  column.name = "E02";
  const auto rows = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 random(7);
  std::lognormal_distribution<float> background(std::log(30.0f), 0.6f);
  column.values.resize(rows);
  for (double& v : column.values) v = background(random);
  column.kinds.assign(rows, geoscreen::FieldKind::number);
  for (auto _ : state) {
    auto analysis = geoscreen::analyse_column(column, {});
    benchmark::DoNotOptimize(analysis);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AnalyseColumnAllDistinct)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
