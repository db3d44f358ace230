#include "geoscreen/command.h"

#include <fmt/format.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <numeric>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "geoscreen/column_roles.h"
#include "geoscreen/gis_layer.h"
#include "geoscreen/html_report.h"
#include "geoscreen/interruption.h"
#include "geoscreen/map_crs.h"
#include "geoscreen/output_folder.h"
#include "geoscreen/pages_ahead.h"
#include "geoscreen/plot_files.h"
#include "geoscreen/presentation.h"
#include "geoscreen/result_files.h"
#include "geoscreen/sample_map.h"
#include "geoscreen/summary.h"
#include "geoscreen/terminal_text.h"
#include "geoscreen/worker_pool.h"
#include "project_version.h"

namespace geoscreen {

namespace {

// The words an option takes, each standing for one value of its enum.
template <typename Value>
using Choices = std::vector<std::pair<std::string, Value>>;

// Turns a word, in any letter case, into its value's number for CLI11's
// enum conversion; a wrong word is answered with the right ones (CLI11's
// own transformer would list the enum's numbers beside them).
template <typename Value>
CLI::Validator one_of(Choices<Value> choices) {
  return CLI::Validator(
      [choices = std::move(choices)](std::string& word) -> std::string {
        std::vector<std::string_view> names;
        for (const auto& [name, value] : choices) {
          if (CLI::detail::to_lower(word) == name) {
            word = std::to_string(static_cast<int>(value));
            return {};
          }
          names.push_back(name);
        }
        return fmt::format("\"{}\" is not one of {}", word, fmt::join(names, ", "));
      },
      "");
}

// A significance level: strictly between 0 and 1 (at 0 only a level of
// exactly 1 would flag a value, at 1 every value is flagged; NaN flags
// none), so both ends are refused with NaN.
CLI::Validator significance_level() {
  return CLI::Validator(
      [](std::string& word) -> std::string {
        double level = 0;
        if (CLI::detail::lexical_cast(word, level) && level > 0 && level < 1) return {};
        return fmt::format("{} is not a level between 0 and 1 (both excluded)", word);
      },
      "");
}

// The GIS layer's file: none, or a name in the output folder whose
// extension is a format's.
CLI::Validator gis_file() {
  return CLI::Validator(
      [](std::string& word) -> std::string {
        if (word == "none") return {};
        const std::filesystem::path file(word);
        if (file.has_parent_path() || word.empty() || file.filename() != file)
          return fmt::format("{} is not a file name: the layer goes into the output folder", word);
        if (!gis_format(file)) return fmt::format("{} does not end in .gpkg, .geojson, .fgb, .shp or .csv", word);
        return {};
      },
      "");
}

void add_map_options(CLI::App& app, CommandOptions& o) {
  app.add_option("--x", o.choice.x, "The samples' x coordinate column, with --y\n(default: found by name: x, easting, lon ...)")
      ->type_name("COL");
  app.add_option("--y", o.choice.y, "The samples' y coordinate column, with --x")->type_name("COL");
  app.add_option("--crs", o.crs, "The coordinates' reference system (EPSG:28992,\nWKT, PROJ; default EPSG:4326 for lon/lat)")
      ->type_name("CRS");
  app.add_option("--gis", o.gis, "GIS layer of the samples: samples.gpkg (the\ndefault), .geojson, .fgb, .shp, .csv, or none")
      ->type_name("FILE")
      ->check(gis_file());
}

void add_options(CLI::App& app, CommandOptions& o) {
  app.add_option("TABLE", o.table, "The survey table (CSV, semicolons, tabs or blanks);\n- for standard input")
      ->required()
      ->type_name("");
  app.add_option("-c,--column", o.choice.columns,
                 "Column to analyse; repeatable (default: every\ncolumn holding numbers, except the id column)")
      ->type_name("NAME|N")
      ->allow_extra_args(false);
  app.add_option("-i,--id", o.choice.id,
                 "Station identification column; text allowed\n(default: the row's line number in the file)")
      ->type_name("NAME|N");
  app.add_flag("--log", o.analysis.log10,
               "Analyse the base-10 logarithm of the positive\nvalues (the others are counted as left out)");
  app.add_option("--detection-limit", o.analysis.censoring,
                 "How a value written \"<x\" enters: ros (regression\non order statistics, the default where it\napplies), half (x/2), value (x) or drop")
      ->type_name("RULE")
      ->transform(one_of<Censoring>({{"ros", Censoring::ros},
                                     {"half", Censoring::half},
                                     {"value", Censoring::value},
                                     {"drop", Censoring::drop}}));
  app.add_option("--threshold", o.analysis.threshold,
                 "What makes a sample anomalous: tukey-log (the\ndefault for positive values), tukey (the default\notherwise), median-2mad-log, median-2mad,\nmean-2sd, p98, mixture or any")
      ->type_name("METHOD")
      ->transform(one_of<Threshold>({{"tukey-log", Threshold::tukey_log},
                                     {"tukey", Threshold::tukey},
                                     {"median-2mad-log", Threshold::median_2mad_log},
                                     {"median-2mad", Threshold::median_2mad},
                                     {"mean-2sd", Threshold::mean_2sd},
                                     {"p98", Threshold::p98},
                                     {"mixture", Threshold::mixture},
                                     {"any", Threshold::any}}));
  app.add_option("--negatives", o.read.negatives,
                 "value (the default) or detection-limit (-x means\n\"<x\", a common laboratory code)")
      ->type_name("RULE")
      ->transform(one_of<NegativeRule>(
          {{"value", NegativeRule::value}, {"detection-limit", NegativeRule::detection_limit}}));
  app.add_option("-o,--output", o.output,
                 "The folder the files go to, replaced whole (default:\nSTEM-screen, STEM the table's name without its\nextension)")
      ->type_name("DIR");
  app.add_flag("--force", o.force, "Replace the output folder even when geoscreen\ndid not make it");
  app.add_option("--wait", o.wait_seconds,
                 "Wait up to S seconds for another run writing the\nsame folder (default 0)")
      ->type_name("S")
      ->check(CLI::Range(0.0, 86400.0).description(""));
  app.add_option("--max-columns", o.max_columns,
                 fmt::format("Analyse at most N columns (default {})", default_max_columns))
      ->type_name("N")
      ->check(CLI::PositiveNumber.description(""));
  app.add_option("--format", o.format, "Standard output: text (the default), csv or json")
      ->type_name("FORMAT")
      ->transform(one_of<OutputFormat>(
          {{"text", OutputFormat::text}, {"csv", OutputFormat::csv}, {"json", OutputFormat::json}}));
  app.add_option("--engine", o.analysis.engine,
                 "double (the default): every number in double\nprecision; single: the interactive analysis's\nown single-precision routines, bit for bit")
      ->type_name("E")
      ->transform(one_of<Engine>(
          {{"double", Engine::double_precision}, {"single", Engine::single_precision}}));
  app.add_option("--alpha", o.analysis.alpha,
                 "Flag a repeated value when its step's significance\nis at least 1 - A (default 0.05)")
      ->type_name("A")
      ->check(significance_level());
  app.add_option("--delimiter", o.read.delimiter,
                 "comma, semicolon, tab or space (default: found\nfrom the table)")
      ->type_name("D")
      ->transform(one_of<Delimiter>({{"comma", Delimiter::comma},
                                     {"semicolon", Delimiter::semicolon},
                                     {"tab", Delimiter::tab},
                                     {"space", Delimiter::space}}));
  app.add_flag("--no-header", o.read.no_header, "The first line holds data, not names");
  app.add_flag("--all-columns", o.all_columns,
               "Screen every column of numbers, coordinates and\ncategory codes too");
  app.add_option("--decimal", o.read.decimal,
                 "The decimal mark: point or comma (default: found\nfrom the table)")
      ->type_name("MARK")
      ->transform(one_of<DecimalMark>({{"point", DecimalMark::point}, {"comma", DecimalMark::comma}}));
  app.add_option("--skip", o.read.skip, "Lines to pass before the header (a preamble)")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber.description(""));
  app.add_option("--missing", o.read.missing_codes,
                 "One more code for a missing value; repeatable")
      ->type_name("CODE")
      ->allow_extra_args(false);
  app.add_option("--plots", o.plots.format,
                 "Pages per column: pdf (the default: all in\nplots.pdf), svg or png (NAME-1 ... NAME-3, and\nthe map NAME-0 when there are coordinates), none")
      ->type_name("FORMAT")
      ->transform(one_of<PlotFormat>({{"pdf", PlotFormat::pdf},
                                      {"svg", PlotFormat::svg},
                                      {"png", PlotFormat::png},
                                      {"none", PlotFormat::none}}));
  app.add_option("--dpi", o.plots.dots_per_inch,
                 fmt::format("Dots per inch of PNG pages and of large maps'\nsymbols (default {})", default_dots_per_inch))
      ->type_name("N")
      // A page at 600 dots per inch is already a 135 MB image while drawn.
      ->check(CLI::Range(10, 600).description(""));
  app.add_option("--sorted", o.sorted,
                 "all (the default): NAME.sorted.csv per column;\nnone: no sorted listings")
      ->type_name("WHICH")
      ->transform(one_of<SortedFiles>({{"all", SortedFiles::all}, {"none", SortedFiles::none}}));
  app.add_option("--threads", o.threads,
                 "Columns analysed and files written at once\n(default: the cores geoscreen may use)")
      ->type_name("N")
      ->check(CLI::Range(1u, 1024u).description(""));
  auto* log_axis = app.add_flag("--log-axis", o.log_axis, "A logarithmic value axis on every page");
  app.add_flag("--linear-axis", o.linear_axis, "A linear value axis on every page")->excludes(log_axis);
  app.add_flag("--html", o.html, "Also report.html: the whole screening in one page");
  app.add_flag("-q,--quiet", o.quiet, "No progress and no notes on standard error");
  add_map_options(app, o);
}

// Notes and the progress line go to standard error; progress only for a
// large table and only to a terminal, where it is rewritten in place.
class Messages {
 public:
  Messages(bool quiet, std::size_t cells)
      : quiet_(quiet), progress_(!quiet && cells >= progress_cells && isatty(STDERR_FILENO)) {}

  // Names and fields from the table are shown escaped, never raw.
  void note(const std::string& text) const {
    if (!quiet_) write_standard_error("geoscreen: " + terminal_text(text));
  }
  // A note that starts with its place in the table, TABLE:LINE:COLUMN.
  void located_note(const std::string& text) const {
    if (!quiet_) write_standard_error(terminal_text(text));
  }
  // Any worker may say where the run is: one line, rewritten whole each time.
  void progress(const std::string& text) const {
    if (!progress_) return;
    const std::lock_guard hold(line_);
    std::fputs(("\rgeoscreen: " + terminal_text(text) + "\x1b[K").c_str(), stderr);
  }
  void end_progress() const {
    if (!progress_) return;
    const std::lock_guard hold(line_);
    std::fputs("\r\x1b[K", stderr);
  }

 private:
  mutable std::mutex line_;
  // A table of this many fields takes long enough to be worth a word.
  static constexpr std::size_t progress_cells = 1'000'000;
  bool quiet_;
  bool progress_;
};

std::string plural(std::int64_t count, const char* one, const char* many) {
  return fmt::format("{} {}", count, count == 1 ? one : many);
}

void note_column(const Messages& messages, const ColumnAnalysis& a) {
  if (a.set_aside) return;  // said where it was set aside
  std::vector<std::string> parts;
  if (a.counts.missing > 0) parts.push_back(plural(a.counts.missing, "missing value", "missing values"));
  if (a.counts.left_out > 0) parts.push_back(plural(a.counts.left_out, "value left out", "values left out"));
  if (!parts.empty()) messages.note(fmt::format("{}: {}", a.name, fmt::join(parts, ", ")));
  if (const auto fields = not_finite_fields(a); !fields.empty())
    messages.note(fmt::format("{}: {} {}, left empty", a.name, fmt::join(fields, ", "),
                              a.engine == Engine::single_precision ? "beyond single precision"
                                                                   : "not a finite number"));
  if (!a.median_2mad_reason.empty())
    messages.note(fmt::format("{}: median_2mad left empty: {}", a.name, a.median_2mad_reason));
  for (const std::string& note : a.notes) messages.note(fmt::format("{}: {}", a.name, note));
  if (a.analysed && !a.flagged_repeats.empty() && a.flagged_repeats.front().distinct_index == 0)
    messages.note(fmt::format("{}: the lowest value, {}, is a flagged repeat ({} times), with no row of its own in "
                              "the jumps file",
                              a.name, shortest_text(a.flagged_repeats.front().value, a.engine),
                              a.flagged_repeats.front().count));
  if (!a.analysed) messages.note(fmt::format("{}: not analysed: {}", a.name, a.status));
}

// Analyses at work at once hold at most this many values between them,
// or one column's when it alone holds more: a column's analysis holds
// several times its values' memory while it works, so without a bound the
// peak memory would grow with the threads (by about 40 MB a thread for
// columns of a million values).
class ValueBudget {
 public:
  explicit ValueBudget(std::size_t limit) : limit_(limit) {}
  // Holds values of the budget for as long as it lives (also when an
  // analysis throws, so no worker waits for ever).
  struct Share {
    Share(ValueBudget& budget, std::size_t values) : budget(budget), values(values) { budget.take(values); }
    ~Share() { budget.give_back(values); }
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ValueBudget& budget;
    std::size_t values;
  };

 private:
  void take(std::size_t values) {
    std::unique_lock hold(lock_);
    freed_.wait(hold, [&] { return held_ == 0 || held_ + values <= limit_; });
    held_ += values;
  }
  void give_back(std::size_t values) {
    {
      const std::lock_guard hold(lock_);
      held_ -= values;
    }
    freed_.notify_all();
  }

  std::mutex lock_;
  std::condition_variable freed_;
  std::size_t limit_;
  std::size_t held_ = 0;
};

// The values the analyses at work may hold together: a third of the
// table's, from four million (a small table's columns all at once) up to
// forty-eight million, whatever the threads. Each value in work takes some
// 40 bytes (its row, the sort's keys and rows, the statistics' copies).
// Measured at 10^6 x 20 on 15 threads: 1.0 s in all and a peak of 500 MB
// (six columns at once), against 4.2 s and 410 MB on one thread; at
// 10^7 x 50, four columns at once: 22 s and 5.9 GB, where one at a time
// took 127 s and 5.3 GB.
std::size_t analysis_budget(const Table& table) {
  return std::clamp<std::size_t>(table.lines.size() * table.columns.size() / 3, 4'000'000, 48'000'000);
}

// The columns from `first` on that the reader put in its round.
std::size_t round_end(const Table& table, std::size_t first) {
  std::size_t end = first + 1;
  while (end < table.columns.size() && table.columns[end].round == table.columns[first].round) ++end;
  return end;
}

// The map of a column that has none.
ColumnMap no_map(const std::string& name) {
  ColumnMap map;
  map.column = name;
  return map;
}

// A column the screening leaves alone, in the summary for what it is.
ColumnAnalysis set_aside(std::string name, std::string why) {
  ColumnAnalysis a;
  a.name = std::move(name);
  a.status = std::move(why);
  a.set_aside = true;
  a.expected_not_analysed = true;
  return a;
}

// The columns analysed last in a round, once the others are done: the
// next round is read meanwhile, into the memory the others gave back.
constexpr std::size_t last_in_round = 2;

// One round's columns, each into its place in analyses, on the workers;
// `few_left` is called once when at most last_in_round are still to do.
void analyse_round(Table& table, const std::vector<std::pair<std::size_t, std::size_t>>& work,
                   const AnalysisOptions& options, unsigned threads, const Messages& messages, ValueBudget& budget,
                   std::vector<ColumnAnalysis>& analyses, SampleMaps* maps, const std::function<void()>& few_left) {
  std::atomic<std::size_t> left{work.size()};
  if (work.size() <= last_in_round) few_left();
  run_tasks(work.size(), threads, [&](std::size_t w) {
    const auto [c, place] = work[w];
    NumericColumn& column = table.columns[c];
    const ValueBudget::Share share(budget, column.values.size());
    // Each column by its place in the table, whichever worker takes it.
    messages.progress(fmt::format("analysing {} ({} of {})", column.name, c + 1, table.columns.size()));
    // The rows past the column's last value hold nothing: they are missing
    // (a wide header over short rows costs neither memory nor time).
    ColumnAnalysis& analysis = analyses[place];
    analysis = analyse_column(column, options);
    analysis.counts.missing += static_cast<std::int32_t>(table.lines.size() - column.values.size());
    if (maps != nullptr) {
      fill_missing_tail(column, table.lines.size());
      maps->columns[place] = column_map(maps->points, column, analysis);
    }
    decltype(column.values)().swap(column.values);
    decltype(column.kinds)().swap(column.kinds);
    if (left.fetch_sub(1) == last_in_round + 1) few_left();
  });
}

// Every column of the table in table order (the columns named, when they
// were): the analysis of each column of numbers, and for each other one
// why it is not screened. A column of few whole numbers is a category
// code, set aside with a note, unless --all-columns screens it.
//
// Which column goes where is settled first, in table order. Then the
// columns are taken in the reader's rounds (one, but for a table of more
// values than the read keeps: the later rounds are read again from the
// file, each while the round before it ends); in each, the notes on
// category codes in table order, then the analyses on `threads` workers,
// each into its own place, so the analyses are the same whatever the
// threads and the rounds. Each column's values are released once
// analysed: the analysis holds what the outputs need, so a table is held
// about once, not twice, and each worker adds only its column's working
// storage.
std::variant<std::vector<ColumnAnalysis>, TableError> analyse_columns(Table& table, const LaterColumns* later,
                                                                      const CommandOptions& command, unsigned threads,
                                                                      const Messages& messages, SampleMaps* maps) {
  AnalysisOptions options = command.analysis;
  options.keep_sorted = command.sorted == SortedFiles::all || command.plots.format != PlotFormat::none ||
                        command.html || maps != nullptr;
  const bool find_codes = command.choice.columns.empty() && !command.all_columns;
  std::vector<ColumnAnalysis> analyses;
  analyses.reserve(table.columns.size() + table.set_aside.size());
  std::vector<std::size_t> places(table.columns.size());  // each column's place in analyses
  auto aside = table.set_aside.begin();
  const auto put_aside_before = [&](int index) {
    for (; aside != table.set_aside.end() && aside->index < index; ++aside)
      analyses.push_back(set_aside(table.names[static_cast<std::size_t>(aside->index)], aside->why));
  };
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    put_aside_before(table.columns[c].index);
    places[c] = analyses.size();
    analyses.emplace_back().name = table.columns[c].name;
  }
  put_aside_before(std::numeric_limits<int>::max());
  if (maps != nullptr)
    for (const ColumnAnalysis& a : analyses) maps->columns.push_back(no_map(a.name));

  std::vector<std::pair<std::size_t, std::size_t>> rounds;  // first column, past the last
  for (std::size_t first = 0, end = 0; first < table.columns.size(); first = end)
    rounds.emplace_back(first, end = round_end(table, first));
  // A round's columns not held, read from the file again; each round's
  // while the one before it ends.
  const auto read_round = [&](std::size_t r) -> std::optional<TableError> {
    const auto [first, end] = rounds[r];
    if (table.columns[first].held) return std::nullopt;
    if (later == nullptr) std::abort();  // a column not held is one the read can read again
    messages.progress(fmt::format("reading {} to {} again", table.columns[first].name, table.columns[end - 1].name));
    std::vector<std::size_t> which(end - first);
    std::iota(which.begin(), which.end(), first);
    return later->read(table, which);
  };
  std::future<std::optional<TableError>> next_round;
  ValueBudget budget(analysis_budget(table));
  for (std::size_t r = 0; r < rounds.size(); ++r) {
    const auto [first, end] = rounds[r];
    if (auto error = next_round.valid() ? next_round.get() : read_round(r)) return std::move(*error);
    std::vector<std::pair<std::size_t, std::size_t>> work;  // the table's column, its place in analyses
    for (std::size_t c = first; c < end; ++c) {
      NumericColumn& column = table.columns[c];
      if (find_codes && is_category_code(column, table.lines.size())) {
        messages.note(fmt::format("{}: whole numbers of at most 10 values, taken as a category code and not screened "
                                  "(-c {} screens it)",
                                  column.name, column.name));
        analyses[places[c]] = set_aside(column.name, "category code");
        decltype(column.values)().swap(column.values);
        decltype(column.kinds)().swap(column.kinds);
        continue;
      }
      work.emplace_back(c, places[c]);
    }
    const auto read_next = [&, r] {
      if (r + 1 < rounds.size()) next_round = std::async(std::launch::async, read_round, r + 1);
    };
    analyse_round(table, work, options, threads, messages, budget, analyses, maps, read_next);
  }
  messages.end_progress();
  return analyses;
}

// The maps' points when the table has coordinates, with a note on what
// the reader may want to do about them: name their reference system, or
// know that some rows are not on the map.
std::optional<SampleMaps> sample_maps(const Table& table, const CommandOptions& options, const Messages& messages) {
  if (!table.coordinates) return std::nullopt;
  const Coordinates& c = *table.coordinates;
  SampleMaps maps;
  maps.points = map_points(table, std::get<MapCrs>(resolve_crs(options.crs, c.geographic)));
  if (!maps.points.crs.defined())
    messages.note(fmt::format("{} and {} are the maps' coordinates, in no named reference system; "
                              "--crs names it (EPSG:32632, say, or a WKT or PROJ string)",
                              c.x_name, c.y_name));
  if (maps.points.without_coordinates > 0)
    messages.note(fmt::format("{} without both {} and {}: not on the maps and the layer",
                              plural(maps.points.without_coordinates, "row", "rows"), c.x_name, c.y_name));
  return maps;
}

// Every file of the output folder is made here, from the one screening,
// into its staging folder, by jobs that each make whole files and only
// read the screening, run on the workers: the longest (the report, the GIS
// layer) first, then the pages, so that the others fill in around them.
// Each file's bytes are its job's alone, so they are the same whatever the
// threads and their order.
void write_outputs(const OutputFolder& folder, const Screening& screening, const CommandOptions& options,
                   unsigned threads, const Messages& messages) {
  const PageContext context{.table = std::filesystem::path(options.table).filename().string(),
                            .date = run_date(),
                            .log_axis = options.log_axis,
                            .alpha = options.analysis.alpha,
                            .linear_axis = options.linear_axis};
  const PageContext named = with_sample_ids(context, screening.table);
  const IdFields ids(screening.table);
  std::vector<std::function<void()>> jobs;
  // The report's pages: drawn ahead by idle workers, a few columns past
  // the one the report is writing.
  const std::size_t columns = screening.columns.size();
  PagesAhead report_pages(columns, std::max(2u, threads),
                          [&](std::size_t i) { return svg_pages(screening, i, named); });
  if (options.html)
    jobs.emplace_back([&] {
      struct Done {
        PagesAhead& pages;
        ~Done() { pages.finish(); }
      } done{report_pages};
      folder.write(report_file, [&](const OutputFolder::Sink& sink) {
        const auto column_pages = [&](std::size_t i) { return report_pages.take(i); };
        const auto png = [&](std::size_t i, int page, int dots_per_inch) {
          return png_page(screening, i, named, page, dots_per_inch);
        };
        write_report_html({screening, named, column_pages, png}, sink);
      });
    });
  if (screening.maps != nullptr && options.gis != "none")
    jobs.emplace_back([&] {
      write_gis_layer(folder.staging() / options.gis, *screening.maps, threshold_rows(screening.columns));
    });
  // The pages a column at a time, before the result files: plots.pdf is
  // written by the last of its columns, so its columns should end early.
  for (auto& job : plot_file_jobs(folder, screening, named, options.plots)) jobs.push_back(std::move(job));
  for (auto& job : result_file_jobs(folder, screening, ids, options.sorted, threads)) jobs.push_back(std::move(job));
  if (options.html && threads > 1)
    for (std::size_t i = 0; i < columns; ++i)
      if (screening.columns[i].analysed) jobs.emplace_back([&report_pages, i] { report_pages.draw_ahead(i); });
  std::atomic<std::size_t> started{0};
  run_tasks(jobs.size(), threads, [&](std::size_t j) {
    messages.progress(fmt::format("writing the files ({} of {})", ++started, jobs.size()));
    jobs[j]();
  });
}

// What the marker file says: who made the folder, and from what.
std::string marker_text(const CommandOptions& options) {
  return fmt::format("geoscreen {}\ntable {}\n", project_version,
                     terminal_text(options.table == "-" ? "-" : std::filesystem::absolute(options.table).string()));
}

FolderRules folder_rules(const CommandOptions& options) {
  FolderRules rules{
      .marker_text = marker_text(options), .inputs = {}, .force = options.force, .wait_seconds = options.wait_seconds};
  if (options.table != "-") rules.inputs.emplace_back(options.table);
  return rules;
}

void tell(const std::string& text) { write_standard_error("geoscreen: " + terminal_text(text)); }

}  // namespace

std::variant<CommandOptions, int> parse_command_line(int argc, const char* const* argv) {
  CLI::App app("Screens every numeric column of a survey table for anomalous values.", "geoscreen");
  CommandOptions options;
  add_options(app, options);
  app.set_version_flag("--version", fmt::format("geoscreen {}", project_version));
  app.get_formatter()->column_width(28);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return fmt::format("geoscreen: {}\nRun 'geoscreen --help' for the options.\n", e.what());
  });
  try {
    app.parse(argc, argv);
    // CLI11's own pairing would say "Needs: --y" in the help's first column.
    if (options.choice.x.has_value() != options.choice.y.has_value())
      throw CLI::ValidationError(options.choice.x ? "--x" : "--y",
                                 options.choice.x ? "needs --y, the other coordinate" : "needs --x, the other coordinate");
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : exit_usage_or_input_error;
  }
  options.choice.all_columns = options.all_columns;
  // The analysis decides how a value below detection enters, from its
  // limit, which the reader keeps as it stands.
  options.read.detection = DetectionRule::value;
  options.read.value_budget = held_values;
  // The engine reads as it computes: the single-precision routines are
  // given the nearest floats, as the interactive analysis reads them.
  options.read.precision = options.analysis.engine == Engine::single_precision ? Precision::single_precision
                                                                               : Precision::double_precision;
  return options;
}

std::filesystem::path output_folder_path(const CommandOptions& options) {
  if (options.output) return *options.output;
  if (options.table == "-") return "stdin-screen";
  return std::filesystem::path(options.table).stem().string() + "-screen";
}

namespace {

// The run from the table to the files and standard output. `table_size`
// says how far it got, for a message when memory runs out.
int screen(const CommandOptions& options, std::string& table_size) {
  // A reference system GDAL does not know is the command line's fault,
  // found before the table is read.
  if (options.crs) {
    const auto crs = resolve_crs(options.crs, false);
    if (const auto* wrong = std::get_if<std::string>(&crs)) {
      tell(*wrong);
      write_standard_error("Run 'geoscreen --help' for the options.");
      return exit_usage_or_input_error;
    }
  }
  // Everything is read and analysed before the folder is touched, so a bad
  // table leaves it as it was.
  const unsigned threads = options.threads != 0 ? options.threads : usable_cores();
  ReadOptions reading = options.read;
  reading.threads = threads;
  // A long read says how far it is (a field takes some five bytes).
  std::error_code no_size;
  const std::uintmax_t bytes = options.table == "-" ? 0 : std::filesystem::file_size(options.table, no_size);
  const Messages read_messages(options.quiet, no_size ? 0 : static_cast<std::size_t>(bytes / 5));
  const std::string table_name = std::filesystem::path(options.table).filename().string();
  reading.progress = [&](std::size_t done, std::size_t total) {
    read_messages.progress(fmt::format("reading {} ({} %)", table_name, total == 0 ? 100 : done * 100 / total));
  };
  ReadResult read = read_table(options.table, options.choice, reading);
  read_messages.end_progress();
  if (read.error) {
    write_standard_error(terminal_text(read.error->to_string()));
    return exit_usage_or_input_error;
  }
  Table& table = *read.table;
  table_size = fmt::format(" ({} rows x {} columns)", table.lines.size(), table.names.size());
  if (table.columns.size() > options.max_columns) {
    tell(fmt::format("{}: {} columns to analyse, more than {}; --max-columns N allows more", options.table,
                     table.columns.size(), options.max_columns));
    return exit_usage_or_input_error;
  }
  const Messages messages(options.quiet, table.lines.size() * table.names.size());
  for (const auto& note : table.notes) messages.located_note(note);
  for (const auto& note : table.left_out) messages.located_note(note);
  std::optional<SampleMaps> maps = sample_maps(table, options, messages);
  auto analysed = analyse_columns(table, read.later.get(), options, threads, messages, maps ? &*maps : nullptr);
  if (auto* error = std::get_if<TableError>(&analysed)) {
    messages.end_progress();
    write_standard_error(terminal_text(error->to_string()));
    return exit_usage_or_input_error;
  }
  const std::vector<ColumnAnalysis> analyses = std::move(std::get<std::vector<ColumnAnalysis>>(analysed));
  for (const auto& analysis : analyses) note_column(messages, analysis);
  // A table of text, or one read with the wrong delimiter: nothing to
  // screen is the input's fault, and the folder is left as it was.
  const bool any_element = std::any_of(analyses.begin(), analyses.end(), [](const ColumnAnalysis& a) {
    return a.analysed || (a.expected_not_analysed && !a.set_aside);
  });
  if (!any_element) {
    tell(fmt::format("{}: no column of numbers to screen (a table of text, or another delimiter?); {}", options.table,
                     table.first_lines.empty() ? "the table is empty" : "it begins:"));
    for (const std::string& line : table.first_lines) write_standard_error("  " + terminal_text(line));
    return exit_usage_or_input_error;
  }

  try {
    OutputFolder folder(output_folder_path(options), folder_rules(options));
    write_outputs(folder, Screening{table, analyses, file_stems(analyses), maps ? &*maps : nullptr}, options,
                  threads, messages);
    messages.end_progress();
    // Standard output before the commit: when it cannot be written the
    // folder stays as it was, as after any other error.
    if (!write_standard_output(standard_output(options.format, table, analyses))) return exit_usage_or_input_error;
    folder.commit();
  } catch (const OutputError& e) {
    messages.end_progress();
    tell(e.what());
    return exit_usage_or_input_error;
  }
  const bool all_analysed = std::all_of(analyses.begin(), analyses.end(), [](const ColumnAnalysis& a) {
    return a.analysed || a.expected_not_analysed;
  });
  return all_analysed ? exit_all_analysed : exit_some_not_analysed;
}

}  // namespace

int run_screening(const CommandOptions& options) {
  std::string table_size;
  try {
    return screen(options, table_size);
  } catch (const std::bad_alloc&) {
    // The output folder, if made, is gone with the unwinding.
    tell(fmt::format("not enough memory to {} {}{}", table_size.empty() ? "read" : "screen", options.table,
                     table_size));
  } catch (const std::exception& e) {
    tell(e.what());
  }
  return exit_usage_or_input_error;
}

int geoscreen_main(int argc, const char* const* argv) {
  hold_standard_descriptors();
  handle_interruptions();
  int status = exit_usage_or_input_error;
  try {
    auto parsed = parse_command_line(argc, argv);
    if (const int* done = std::get_if<int>(&parsed))
      status = *done;
    else
      status = run_screening(std::get<CommandOptions>(parsed));
  } catch (const std::bad_alloc&) {
    tell("not enough memory");
  }
  return close_standard_streams(status);
}

}  // namespace geoscreen
