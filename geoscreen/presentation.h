// What the pages and the report share: the run's date, the program's name
// and version, numbers rounded for reading, and a column's counts in words.
#pragma once

#include <string>
#include <string_view>

#include "geoscreen/column_analysis.h"

namespace geoscreen {

// "YYYY-MM-DD" (UTC) of SOURCE_DATE_EPOCH when it is set and a whole
// number of seconds, else of now, so that a rerun can give the same bytes.
std::string run_date();

// "geoscreen 1.0.0".
std::string program_line();

// v to four significant digits, without an exponent from 0.001 to 10^7
// and without trailing zeros: 12345 -> "12345", 0.012345 -> "0.01235",
// 50 -> "50"; NaN -> "-".
std::string readable(double v);

// What the column's count of values leaves out, in words: "3 missing,
// 2 below detection, 1 left out"; empty when nothing is.
std::string left_out_words(const Counts& counts);

// What was analysed with its unit, "Cu (ppm)" or "log10 Cu (ppm)", when
// the name does not already hold the unit ("Zn ppm" stays as it is).
std::string name_with_unit(const ColumnAnalysis& column);

// Why the mixture estimates are not valid, from the flag, in a few words.
std::string invalid_mixture_reason(int flag);

// A threshold as a reader knows it: "Tukey fence", "Tukey fence (logs)",
// "median + 2 MAD", "mean + 2 SD", "P98", ...
std::string_view threshold_label(Threshold threshold);

}  // namespace geoscreen
