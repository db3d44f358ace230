// The conversion program: asks for a numeric table, its column count, the
// station-identification column and the column to convert, then writes a
// new table of the identification (when chosen) and the base-10 logarithm
// of every positive value of that column, in the free format both programs
// read.
#pragma once

namespace convert {

// Runs the whole dialogue and conversion on the console (unit 5), the raw
// table (unit 7) and the new table (unit 8). Ends the process: status 0 on
// the normal end, 255 through the fatal error report.
[[noreturn]] void run_dorvane();

}  // namespace convert
