// The result files of a screening run, each written through a CsvWriter:
// summary.csv, anomalies.csv and, per analysed column, NAME.edf.csv,
// NAME.jumps.csv and NAME.sorted.csv.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "geoscreen/csv_writer.h"
#include "geoscreen/output_folder.h"
#include "geoscreen/table.h"

namespace geoscreen {

// A finished screening: the table, its columns' analyses in table order
// and the file-name stem of each. Every output is made from this.
struct SampleMaps;
struct Screening {
  const Table& table;
  const std::vector<ColumnAnalysis>& columns;
  std::vector<std::string> stems;
  const SampleMaps* maps = nullptr;  // when the samples have coordinates: a map page per column
};

// The table-wide files' names.
inline constexpr const char* summary_file = "summary.csv";
inline constexpr const char* anomalies_file = "anomalies.csv";
inline constexpr const char* thresholds_file = "thresholds.csv";

// A file-name stem is at most this long, so that a long column name never
// makes a name the file system refuses.
inline constexpr std::size_t max_stem_bytes = 100;

// One file-name stem per column, in the same order: the name with every
// run of characters other than letters, digits, '.', '_' and '-' made one
// '_', no leading '.', never empty, cut to max_stem_bytes, and unique
// without regard to letter case (a second "Cu" or "cu" becomes "Cu_2", or
// "Cu_3" when a column is named "Cu_2"), so the names stay apart on every
// file system and no column's files bear another column's name.
std::vector<std::string> file_stems(const std::vector<ColumnAnalysis>& columns);

// A column's three files, from its stem: NAME.edf.csv, NAME.jumps.csv and
// NAME.sorted.csv.
std::array<std::string, 3> column_file_names(const std::string& stem);

// A row's id: its field in the id column, or its line in the file when
// no id column was chosen.
std::variant<std::string_view, std::int64_t> row_id(const Table& table, std::int32_t row);

// Every row's id as its CSV field, quoted where it needs it, made once and
// kept in one compact buffer. The sorted files and the anomalies list write
// an id per value of every column, in value order, which leaps about the
// table: fields in one buffer keep those leaps within the cache, and each id
// is formatted once instead of once per column.
class IdFields {
 public:
  explicit IdFields(const Table& table);
  std::string_view operator[](std::int32_t row) const {
    return std::string_view(text_).substr(starts_[row], starts_[row + 1] - starts_[row]);
  }
  // Asks the cache for a row's field ahead of its use, in two steps: where
  // it starts, then (once that has come) its text.
  void prefetch_start(std::int32_t row) const { __builtin_prefetch(&starts_[row]); }
  void prefetch_text(std::int32_t row) const { __builtin_prefetch(text_.data() + starts_[row]); }

 private:
  std::string text_;
  std::vector<std::size_t> starts_;  // one per row, and the end
};

// Whether each analysed column's NAME.sorted.csv is written (most of the
// bytes of a large table's files), or left out.
enum class SortedFiles { all, none };

// The result files as jobs that each write one or more whole files and
// share nothing but what they read, so any thread may run any of them in
// any order: summary.csv, anomalies.csv, thresholds.csv and, per analysed
// column, its files (nothing for a column not analysed). The largest come
// first. The jobs read `screening` and `ids`, which must outlive them.
std::vector<std::function<void()>> result_file_jobs(const OutputFolder& folder, const Screening& screening,
                                                    const IdFields& ids, SortedFiles sorted, unsigned threads = 1);

void write_summary_csv(CsvWriter& out, const std::vector<ColumnAnalysis>& columns);
// column,id,value,exceeds,rank: the samples above each column's chosen
// threshold, by column in table order, then by rank (largest value first);
// exceeds names every method of thresholds.csv the sample is above.
// A long list is made text on up to `threads` threads; the bytes are the same.
void write_anomalies_csv(CsvWriter& out, const IdFields& ids, const std::vector<ColumnAnalysis>& columns,
                         unsigned threads = 1);
// column,method,value,anomalies,chosen: a row per analysed column and
// method, value and anomalies empty where the method does not apply.
void write_thresholds_csv(CsvWriter& out, const std::vector<ColumnAnalysis>& columns);
void write_edf_csv(CsvWriter& out, const ColumnAnalysis& analysis);     // value,count,edf
// lower,upper,midpoint,gap,significance,count,expected_count,spike_p
void write_jumps_csv(CsvWriter& out, const ColumnAnalysis& analysis);
// id,value,limit: value empty for a censored sample under ROS, limit
// empty for a detected one.
void write_sorted_csv(CsvWriter& out, const IdFields& ids, const ColumnAnalysis& analysis);

}  // namespace geoscreen
