#include "geoscreen/standard_output.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "geoscreen/csv_writer.h"
#include "geoscreen/result_files.h"
#include "geoscreen/summary.h"
#include "geoscreen/terminal_text.h"

namespace geoscreen {

namespace {

// The text table's columns: a summary field and its heading.
struct TextColumn {
  std::size_t field;
  const char* heading;
};
constexpr TextColumn text_columns[] = {
    {summary_field("column"), "column"},
    {summary_field("n"), "n"},
    {summary_field("missing"), "missing"},
    {summary_field("median"), "median"},
    {summary_field("tukey_upper"), "tukey"},
    {summary_field("median_2mad"), "med+2mad"},
    {summary_field("mean_2sd"), "mean+2sd"},
    {summary_field("background"), "background"},
    {summary_field("flagged_repeats"), "repeats"},
};

std::string readable(const SummaryValue& value) {
  return std::visit([](const auto& v) -> std::string {
    using V = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<V, std::monostate>)
      return "";
    else if constexpr (std::is_same_v<V, std::string>)
      return v;
    else if constexpr (std::is_same_v<V, bool>)
      return v ? "true" : "false";
    else if constexpr (std::is_floating_point_v<V>)
      // Whole numbers for coordinates and other large values, which read
      // better than an exponent; four digits otherwise.
      return std::abs(v) >= 1e4 && std::abs(v) < 1e9 ? fmt::format("{:.0f}", v) : fmt::format("{:.4g}", v);
    else
      return fmt::format("{}", v);
  }, value);
}

nlohmann::json json_value(const SummaryValue& value) {
  return std::visit([](const auto& v) -> nlohmann::json {
    using V = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<V, std::monostate>)
      return nullptr;
    else if constexpr (std::is_same_v<V, float>)
      return std::isfinite(v) ? nlohmann::json(shortest_as_double(v)) : nlohmann::json(nullptr);
    else if constexpr (std::is_same_v<V, double>)
      return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
    else
      return v;
  }, value);
}

}  // namespace

std::string summary_text(const std::vector<ColumnAnalysis>& columns) {
  // Cells: the heading row, then a row per column; the last two cells of a
  // row are the anomaly count and the status. A column not analysed has
  // only its counts, and then its reason across the statistics' place.
  constexpr std::size_t counts_end = 3;  // column, n, missing
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> heading;
  for (const auto& column : text_columns) heading.push_back(column.heading);
  heading.push_back("anomalies");
  heading.push_back("status");
  rows.push_back(std::move(heading));
  for (const auto& analysis : columns) {
    const auto values = summary_values(analysis);
    std::vector<std::string> cells;
    for (const auto& column : text_columns) cells.push_back(terminal_text(readable(values[column.field])));
    cells[0] = terminal_text(analysed_name(analysis));
    if (analysis.analysed) {
      cells.push_back(fmt::format("{} {}", analysis.anomalies.size(), threshold_name(analysis.threshold_method)));
      cells.push_back(terminal_text(analysis.status));
    } else {
      cells.resize(counts_end);
      cells.push_back((analysis.set_aside ? "not screened: " : "not analysed: ") + terminal_text(analysis.status));
    }
    rows.push_back(std::move(cells));
  }
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows)
    for (std::size_t i = 0; i + 1 < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());

  // The name and the last cell read left to right; numbers line up on the right.
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      if (i + 1 == row.size())
        line += row[i];
      else if (i == 0)
        line += fmt::format("{:<{}}", row[i], widths[i]);
      else
        line += fmt::format("{:>{}}", row[i], widths[i]);
    }
    text += line + '\n';
  }
  for (const auto& analysis : columns)
    if (!analysis.median_2mad_reason.empty())
      text += fmt::format("{}: no median + 2 MAD threshold: {}\n", terminal_text(analysed_name(analysis)),
                          terminal_text(analysis.median_2mad_reason));
  return text;
}

std::string summary_json(const Table& table, const std::vector<ColumnAnalysis>& columns) {
  nlohmann::ordered_json document;
  document["table"] = table.path;
  document["rows"] = table.lines.size();
  // Only under --log, so a script may test for the key.
  if (std::any_of(columns.begin(), columns.end(), [](const ColumnAnalysis& a) { return a.log10; }))
    document["log10"] = true;
  document["columns"] = nlohmann::ordered_json::array();
  for (const auto& analysis : columns) {
    const auto values = summary_values(analysis);
    nlohmann::ordered_json column;
    for (std::size_t i = 0; i < summary_fields.size(); ++i)
      column[std::string(summary_fields[i])] = json_value(values[i]);
    document["columns"].push_back(std::move(column));
  }
  // Names and ids that are not UTF-8 still give a document parsers accept.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

std::string summary_csv(const std::vector<ColumnAnalysis>& columns) {
  std::string text;
  CsvWriter out([&text](std::string_view bytes) { text.append(bytes); });
  write_summary_csv(out, columns);
  return text;
}

std::string standard_output(OutputFormat format, const Table& table, const std::vector<ColumnAnalysis>& columns) {
  switch (format) {
    case OutputFormat::csv: return summary_csv(columns);
    case OutputFormat::json: return summary_json(table, columns);
    case OutputFormat::text: break;
  }
  return summary_text(columns);
}

void hold_standard_descriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is fd.
    const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held != fd && held >= 0) close(held);
  }
}

namespace {
bool output_failure_told = false;

void tell_output_failure(int error) {
  if (output_failure_told) return;
  write_standard_error(std::string("geoscreen: cannot write standard output: ") + std::strerror(error));
  output_failure_told = true;
}
}  // namespace

bool write_standard_output(std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0) return true;
  tell_output_failure(errno != 0 ? errno : EIO);
  return false;
}

void write_standard_error(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

int close_standard_streams(int status) {
  // What the option parser printed went through std::cout and std::cerr,
  // which write through stdout and stderr.
  std::cout.flush();
  errno = 0;
  const bool out_failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout.good();
  const int out_error = errno;
  // Only closing tells some file systems' errors; the FILE stays for
  // the exit's flush, which finds nothing left to write.
  const bool out_close_failed = close(STDOUT_FILENO) != 0 && errno != EBADF;
  if (out_failed || out_close_failed) {
    tell_output_failure(out_error != 0 ? out_error : errno != 0 ? errno : EIO);
    status = 2;
  }
  // Standard error stays open: it is unbuffered, so every failure to write
  // it is already known, and what reports at the exit still needs it.
  std::cerr.flush();
  if (std::fflush(stderr) != 0 || std::ferror(stderr) != 0 || !std::cerr.good()) status = 2;
  return status;
}

}  // namespace geoscreen
