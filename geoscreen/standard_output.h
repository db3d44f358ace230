// What goes to standard output: the summary as an aligned text table for
// reading, as summary.csv's bytes, or as one JSON document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geoscreen/column_analysis.h"
#include "geoscreen/table.h"

namespace geoscreen {

enum class OutputFormat { text, csv, json };

// The text table: a line per column with the fields a reader scans first
// (numbers to four significant digits, or whole from 10^4 to 10^9; the
// exact values are in the files), columns as wide as their widest entry.
std::string summary_text(const std::vector<ColumnAnalysis>& columns);

// {"table": PATH, "rows": N, "columns": [...]}: each column object holds
// every summary.csv field under its name (null where the CSV field is
// empty) and "anomalies", the number of its rows in anomalies.csv (null
// when the column was not analysed). Ends with a line feed.
std::string summary_json(const Table& table, const std::vector<ColumnAnalysis>& columns);

std::string summary_csv(const std::vector<ColumnAnalysis>& columns);

std::string standard_output(OutputFormat format, const Table& table, const std::vector<ColumnAnalysis>& columns);

// Takes /dev/null, opened the wrong way round, for any of descriptors 0, 1
// and 2 that is closed: no file the run opens gets their numbers, and
// writing to a closed standard output fails as it should.
void hold_standard_descriptors();

// Writes bytes to standard output and flushes it; false, after saying so
// on standard error, when they could not all be written.
bool write_standard_output(std::string_view bytes);

// Writes one line (a line feed is added) to standard error; a failure is
// only remembered, for close_standard_streams.
void write_standard_error(std::string_view line);

// Flushes and closes standard output, flushes standard error; returns
// `status`, or 2 when either could not take everything it was given (said
// on standard error while it still takes it).
int close_standard_streams(int status);

}  // namespace geoscreen
