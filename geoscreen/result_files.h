// The result files of a screening run, each written through a CsvWriter:
// summary.csv, anomalies.csv and, per analysed column, NAME.edf.csv,
// NAME.jumps.csv and NAME.sorted.csv.
#pragma once

#include <array>
#include <cstdint>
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
struct Screening {
  const Table& table;
  const std::vector<ColumnAnalysis>& columns;
  std::vector<std::string> stems;
};

// The table-wide files' names.
inline constexpr const char* summary_file = "summary.csv";
inline constexpr const char* anomalies_file = "anomalies.csv";

// One file-name stem per column, in the same order: the name with every
// run of characters other than letters, digits, '.', '_' and '-' made one
// '_', no leading '.', never empty, and unique without regard to letter
// case (a second "Cu" or "cu" becomes "Cu_2"), so the names stay apart on
// every file system.
std::vector<std::string> file_stems(const std::vector<ColumnAnalysis>& columns);

// A column's three files, from its stem: NAME.edf.csv, NAME.jumps.csv and
// NAME.sorted.csv.
std::array<std::string, 3> column_file_names(const std::string& stem);

// A row's id: its field in the id column, or its line in the file when
// no id column was chosen.
std::variant<std::string_view, std::int64_t> row_id(const Table& table, std::int32_t row);

// Stages summary.csv, anomalies.csv and the three files of every
// analysed column in the folder (nothing for a column not analysed).
void write_result_files(OutputFolder& folder, const Screening& screening);

void write_summary_csv(CsvWriter& out, const std::vector<ColumnAnalysis>& columns);
// column,id,value,exceeds: every sample above a threshold, by column in
// table order, then by row.
void write_anomalies_csv(CsvWriter& out, const Table& table, const std::vector<ColumnAnalysis>& columns);
void write_edf_csv(CsvWriter& out, const ColumnAnalysis& analysis);     // value,count,edf
void write_jumps_csv(CsvWriter& out, const ColumnAnalysis& analysis);   // lower,upper,midpoint,gap,significance
void write_sorted_csv(CsvWriter& out, const Table& table, const ColumnAnalysis& analysis);  // id,value

}  // namespace geoscreen
