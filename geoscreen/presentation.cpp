/*
 * Turns the run's date, numbers, counts and codes into the words shown to a reader. The functions
 * share no state and can be called in any order. Number formatting aims at four significant
 * digits, and empty text stands for nothing to say.
 */
#include "geoscreen/presentation.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "project_version.h"

namespace geoscreen {

std::string run_date() {
  std::time_t t = std::time(nullptr);
  // Seconds since 1970 given here replace the clock, so repeated runs can carry the same date.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    errno = 0;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // Trailing characters or an out-of-range number leave the clock's time in place.
    if (*end == '\0' && errno == 0) t = static_cast<std::time_t>(seconds);
  }
  std::tm utc{};
  // This text stays when the time cannot be converted.
  char buffer[32] = "1970-01-01";
  if (gmtime_r(&t, &utc) != nullptr) std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &utc);
  return buffer;
}

std::string program_line() { return std::string("geoscreen ") + project_version; }

std::string readable(double v) {
  if (std::isnan(v)) return "-";
  char buffer[64];
  const double magnitude = std::fabs(v);
  // Zero is kept out, or it would print as 0.000e+00.
  if (magnitude != 0 && (magnitude < 0.001 || magnitude >= 1e7)) {
    std::snprintf(buffer, sizeof buffer, "%.3e", v);
    return buffer;
  }
  const int digits_before = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
  // Zero is excluded because its logarithm is not finite.
  const int lead_zeros = magnitude < 1 && magnitude > 0
                             ? -static_cast<int>(std::floor(std::log10(magnitude))) - 1
                             : 0;
  // 123.456 has 3 digits before the point, so 1 decimal gives 123.5; 0.0123456 has 1 leading zero,
  // so 5 decimals give 0.01235. From 1000 up there are no decimals, and every whole digit is kept.
  const int decimals = magnitude < 1 ? 4 + lead_zeros : std::max(0, 4 - digits_before);
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  std::string text = buffer;
  // Without a point the zeros belong to the number: 12000 must not become 12.
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  // Negative zero prints as -0.0000, which the trimming leaves as -0.
  if (text == "-0") return "0";
  return text;
}

std::string left_out_words(const Counts& counts) {
  std::string words;
  // Zero counts add nothing: 3 missing and 2 above the limit give "3 missing, 2 above limit".
  const auto add = [&](std::int32_t count, const char* what) {
    if (count == 0) return;
    if (!words.empty()) words += ", ";
    words += std::to_string(count) + " " + what;
  };
  add(counts.missing, "missing");
  add(counts.below_detection, "below detection");
  add(counts.above_limit, "above limit");
  add(counts.left_out, "left out");
  return words;
}

std::string name_with_unit(const ColumnAnalysis& column) {
  const std::string name = analysed_name(column);
  // A column named "Cu ppm" with unit "ppm" does not get the unit twice.
  if (column.unit.empty() || column.name.find(column.unit) != std::string::npos) return name;
  return name + " (" + column.unit + ")";
}

std::string invalid_mixture_reason(int flag) {
  switch (flag) {
    case 1:
      return "the skewness and kurtosis do not fit a background with a fraction of added anomalous values "
             "(the contamination index lies outside 0 to 1)";
    case 2:
      return "the anomalous values would take more than the whole spread of the values, leaving no "
             "measurement error for the background";
    case 3:
      // Flag 3 combines the reasons of 1 and 2.
      return "the skewness and kurtosis do not fit a background with a fraction of added anomalous values, "
             "and no measurement error would be left for the background";
    default:
      return "the column was not analysed";
  }
}

std::string_view threshold_label(Threshold threshold) {
  switch (threshold) {
    case Threshold::tukey_log: return "Tukey fence (logs)";
    case Threshold::tukey: return "Tukey fence";
    case Threshold::median_2mad_log: return "median + 2 MAD (logs)";
    case Threshold::median_2mad: return "median + 2 MAD";
    case Threshold::mean_2sd: return "mean + 2 SD";
    case Threshold::p98: return "P98";
    case Threshold::mixture: return "mixture background + 2 SD";
    case Threshold::any: return "any of five thresholds";
  }
  return "";
}

}  // namespace geoscreen
