#include "geoscreen/result_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "geoscreen/summary.h"
#include "geoscreen/worker_pool.h"

namespace geoscreen {

namespace {

// Letters and digits stay, in any script: names are UTF-8, and a byte of
// a character past ASCII is never '/' nor NUL.
bool file_name_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || byte >= 0x80 || c == '.' || c == '_' || c == '-';
}

// The text's first bytes, at most `limit` of them, ending before a UTF-8
// character rather than inside one.
std::string utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return std::string(text.substr(0, limit));
}

std::string safe_stem(std::string_view name, std::size_t position) {
  std::string stem;
  for (const char c : name) {
    if (file_name_character(c))
      stem.push_back(c);
    else if (stem.empty() || stem.back() != '_')
      stem.push_back('_');
  }
  if (!stem.empty() && stem.front() == '.') stem.front() = '_';
  if (stem.empty() || stem == "_") stem = "column_" + std::to_string(position + 1);
  return utf8_prefix(stem, max_stem_bytes);
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

void write_value(CsvWriter& out, const SummaryValue& value) {
  std::visit([&out](const auto& v) {
    using V = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<V, std::monostate>)
      out.empty();
    else if constexpr (std::is_same_v<V, bool>)
      out.boolean(v);
    else if constexpr (std::is_same_v<V, std::string>)
      out.text(v);
    else
      out.number(v);
  }, value);
}

// A result of the engine, written as the float it is in single precision.
void engine_number(CsvWriter& out, const ColumnAnalysis& a, double value) {
  if (a.engine == Engine::single_precision)
    out.number(static_cast<float>(value));
  else
    out.number(value);
}

}  // namespace

std::vector<std::string> file_stems(const std::vector<ColumnAnalysis>& columns) {
  std::vector<std::string> bases;
  std::set<std::string> own;  // lower case: the stems the columns' names give
  for (std::size_t i = 0; i < columns.size(); ++i) {
    bases.push_back(safe_stem(columns[i].name, i));
    own.insert(lower(bases.back()));
  }
  std::vector<std::string> stems;
  std::set<std::string> taken;             // lower case
  std::map<std::string, int> next_suffix;  // per base, lower case: the first number not yet tried
  for (const std::string& base : bases) {
    std::string stem = base;
    if (taken.contains(lower(base))) {
      // A numbered stem is never another column's own: a column "a_2"
      // keeps a_2.*, and the second "a" goes on to a_3. Each base's numbers
      // are tried once each, so N columns of one name are named in
      // O(N log N), and the base is cut so that the number fits.
      int& suffix = next_suffix.try_emplace(lower(base), 2).first->second;
      for (;; ++suffix) {
        const std::string number = "_" + std::to_string(suffix);
        stem = utf8_prefix(base, max_stem_bytes - number.size()) + number;
        const std::string key = lower(stem);
        if (!taken.contains(key) && !own.contains(key)) break;
      }
      ++suffix;
    }
    taken.insert(lower(stem));
    stems.push_back(std::move(stem));
  }
  return stems;
}

std::array<std::string, 3> column_file_names(const std::string& stem) {
  return {stem + ".edf.csv", stem + ".jumps.csv", stem + ".sorted.csv"};
}

std::variant<std::string_view, std::int64_t> row_id(const Table& table, std::int32_t row) {
  if (!table.ids.empty()) return std::string_view(table.ids[row]);
  return static_cast<std::int64_t>(table.lines[row]);
}

IdFields::IdFields(const Table& table) {
  const auto rows = static_cast<std::int32_t>(table.lines.size());
  starts_.reserve(std::size_t(rows) + 1);
  for (std::int32_t row = 0; row < rows; ++row) {
    starts_.push_back(text_.size());
    std::visit([this](auto id) {
      if constexpr (std::is_same_v<decltype(id), std::string_view>)
        append_csv_field(text_, id);
      else
        text_ += std::to_string(id);
    }, row_id(table, row));
  }
  starts_.push_back(text_.size());
}

std::vector<std::function<void()>> result_file_jobs(const OutputFolder& folder, const Screening& screening,
                                                    const IdFields& ids, SortedFiles sorted, unsigned threads) {
  const auto csv_file = [&folder](const std::string& name, const auto& content) {
    folder.write(name, [&content](const CsvWriter::Sink& sink) {
      CsvWriter out(sink);
      content(out);
    });
  };
  std::vector<std::function<void()>> jobs;
  jobs.emplace_back([=, &screening, &ids] {
    csv_file(anomalies_file, [&](CsvWriter& out) { write_anomalies_csv(out, ids, screening.columns, threads); });
  });
  for (std::size_t i = 0; i < screening.columns.size(); ++i) {
    if (!screening.columns[i].analysed) continue;
    jobs.emplace_back([=, &screening, &ids] {
      const ColumnAnalysis& analysis = screening.columns[i];
      const auto names = column_file_names(screening.stems[i]);
      csv_file(names[0], [&](CsvWriter& out) { write_edf_csv(out, analysis); });
      csv_file(names[1], [&](CsvWriter& out) { write_jumps_csv(out, analysis); });
      if (sorted == SortedFiles::all)
        csv_file(names[2], [&](CsvWriter& out) { write_sorted_csv(out, ids, analysis); });
    });
  }
  jobs.emplace_back([=, &screening] {
    csv_file(summary_file, [&](CsvWriter& out) { write_summary_csv(out, screening.columns); });
    csv_file(thresholds_file, [&](CsvWriter& out) { write_thresholds_csv(out, screening.columns); });
  });
  return jobs;
}

void write_summary_csv(CsvWriter& out, const std::vector<ColumnAnalysis>& columns) {
  for (const auto name : summary_fields) out.text(name);
  out.end_row();
  for (const auto& analysis : columns) {
    for (const auto& value : summary_values(analysis)) write_value(out, value);
    out.end_row();
  }
  out.finish();
}

namespace {

// The names of every set of thresholds, made once: a table holds many
// anomalies and few sets.
using ExceededNames = std::array<std::string, std::size_t{1} << all_thresholds.size()>;

ExceededNames exceeded_name_sets() {
  ExceededNames names;
  for (std::size_t set = 0; set < names.size(); ++set)
    names[set] = exceeded_names(Anomaly{.exceeds = static_cast<std::uint8_t>(set)});
  return names;
}

// Rows of anomalies.csv: those of one column from its anomaly `from` up to `to`.
struct AnomalyRows {
  const ColumnAnalysis* analysis;
  std::size_t from, to;
};

void write_anomaly_rows(CsvWriter& out, const IdFields& ids, const AnomalyRows& rows, const ExceededNames& names) {
  const ColumnAnalysis& analysis = *rows.analysis;
  for (std::size_t i = rows.from; i < rows.to; ++i) {
    const Anomaly& anomaly = analysis.anomalies[i];
    out.text(analysis.name);
    out.field(ids[anomaly.row]);
    engine_number(out, analysis, anomaly.value);
    out.text(names[anomaly.exceeds]).number(std::int64_t{anomaly.rank});
    out.end_row();
  }
}

}  // namespace

void write_anomalies_csv(CsvWriter& out, const IdFields& ids, const std::vector<ColumnAnalysis>& columns,
                         unsigned threads) {
  out.header({"column", "id", "value", "exceeds", "rank"});
  const ExceededNames names = exceeded_name_sets();
  // A long list (tens of millions of rows in an archive) is made text on
  // the threads a batch of stretches at a time, and written in order: only
  // a batch is held.
  constexpr std::size_t rows_a_stretch = std::size_t{1} << 14, stretches_a_batch = 64;
  std::vector<AnomalyRows> stretches;
  for (const ColumnAnalysis& analysis : columns)
    for (std::size_t from = 0; from < analysis.anomalies.size(); from += rows_a_stretch)
      stretches.push_back({&analysis, from, std::min(from + rows_a_stretch, analysis.anomalies.size())});
  for (std::size_t first = 0; first < stretches.size(); first += stretches_a_batch) {
    std::vector<std::string> texts(std::min(stretches_a_batch, stretches.size() - first));
    run_tasks(texts.size(), threads, [&](std::size_t k) {
      CsvWriter part([&text = texts[k]](std::string_view bytes) { text.append(bytes); });
      write_anomaly_rows(part, ids, stretches[first + k], names);
      part.finish();
    });
    for (const std::string& text : texts) out.rows(text);
  }
  out.finish();
}

void write_thresholds_csv(CsvWriter& out, const std::vector<ColumnAnalysis>& columns) {
  out.header({"column", "method", "value", "anomalies", "chosen"});
  for (const auto& analysis : columns) {
    if (!analysis.analysed) continue;
    for (std::size_t t = 0; t < all_thresholds.size(); ++t) {
      const Threshold method = all_thresholds[t];
      const double value = analysis.threshold(method);
      out.text(analysis.name).text(threshold_name(method));
      if (std::isfinite(value))
        out.number(value).number(analysis.samples_above[t]);
      else
        out.empty().empty();
      out.boolean(method == analysis.threshold_method);
      out.end_row();
    }
  }
  out.finish();
}

void write_edf_csv(CsvWriter& out, const ColumnAnalysis& analysis) {
  out.header({"value", "count", "edf"});
  for (std::size_t k = 0; k < analysis.distinct.size(); ++k) {
    engine_number(out, analysis, analysis.distinct[k]);
    out.number(std::int64_t{analysis.distinct_counts[k]});
    engine_number(out, analysis, analysis.edf[k]);
    out.end_row();
  }
  out.finish();
}

void write_jumps_csv(CsvWriter& out, const ColumnAnalysis& analysis) {
  out.header({"lower", "upper", "midpoint", "gap", "significance", "count", "expected_count", "spike_p"});
  // Each row's step is its upper value's: the count, the count its
  // neighbours lead one to expect and the spike probability are that value's.
  for (std::size_t k = 0; k + 1 < analysis.distinct.size(); ++k) {
    for (const double v : {analysis.distinct[k], analysis.distinct[k + 1], analysis.midpoint[k], analysis.gap[k],
                           analysis.significance[k]})
      engine_number(out, analysis, v);
    out.number(std::int64_t{analysis.distinct_counts[k + 1]});
    out.number(analysis.expected_counts[k + 1]).number(analysis.spike_p[k + 1]);
    out.end_row();
  }
  out.finish();
}

void write_sorted_csv(CsvWriter& out, const IdFields& ids, const ColumnAnalysis& analysis) {
  out.header({"id", "value", "limit"});
  // Sorted order leaps about the table, and each id would be a wait for
  // memory: each is asked for some rows before it is written.
  constexpr std::size_t ahead = 16;
  const auto& rows = analysis.sorted_rows;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i + 2 * ahead < rows.size()) ids.prefetch_start(rows[i + 2 * ahead]);
    if (i + ahead < rows.size()) ids.prefetch_text(rows[i + ahead]);
    out.field(ids[rows[i]]);
    const double* limit = analysis.limit_of(rows[i]);
    if (limit != nullptr && analysis.censoring == Censoring::ros)
      out.empty();
    else
      engine_number(out, analysis, analysis.sorted_values[i]);
    if (limit != nullptr)
      engine_number(out, analysis, *limit);
    else
      out.empty();
    out.end_row();
  }
  out.finish();
}

}  // namespace geoscreen
