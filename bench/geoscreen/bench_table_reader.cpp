// Reading the screening benchmark's table (100,000 rows, an id column and
// 20 element columns, made by the peers' generator) from memory: the
// whole job of the reader, splitting, classifying and storing every field.
// Reported as bytes of table per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "geoscreen/table.h"

namespace {

// The generator writes the same table for the same arguments (a fixed seed).
const std::string& screening_table() {
  static const std::string text = [] {
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                       "/geoscreen-bench-100000x20.csv";
    std::string command = "python3 '" GEO_SOURCE_DIR "/../shared/peers/gen_screen_table.py' 100000 20 '" + path +
                          "' >/dev/null";
    if (std::system(command.c_str()) != 0) return std::string();
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::remove(path.c_str());
    return bytes.str();
  }();
  return text;
}

void ReadScreeningTable(benchmark::State& state, geoscreen::ColumnChoice choice) {
  const std::string& text = screening_table();
  if (text.empty()) {
    state.SkipWithError("the peers' table generator did not run");
    return;
  }
  for (auto _ : state) {
    auto result = geoscreen::read_table_text("table.csv", text, choice, {});
    if (!result.table || result.table->columns.size() != 20) state.SkipWithError("the table did not read");
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
// As geoscreen reads it: the id column named, every element column found.
BENCHMARK_CAPTURE(ReadScreeningTable, WithIdColumn, geoscreen::ColumnChoice{{}, "id"})->Unit(benchmark::kMillisecond);

}  // namespace
