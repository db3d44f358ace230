// The record units of the analysis program.
#pragma once

#include <cstdint>

namespace analysis {

inline constexpr std::int32_t error_unit = 0;    // notes beside the dialogue: standard error
inline constexpr std::int32_t console_unit = 5;  // prompts, echoes and answers
inline constexpr std::int32_t printer_unit = 6;  // the printed report
inline constexpr std::int32_t file_unit = 7;     // the data table, then each results file

}  // namespace analysis
