#include "geoscreen/html_report.h"

#include <fmt/format.h>

#include <array>
#include <iterator>

#include "geoscreen/presentation.h"
#include "geoscreen/summary.h"

namespace geoscreen {

namespace {

// Nothing but what the file holds: no script runs, no style, font or
// picture is fetched; links to the CSV files beside it still open.
constexpr std::string_view content_policy = "default-src 'none'; style-src 'unsafe-inline'; img-src data:";

// Screen and paper: the summary's rules as in a printed table, the pages
// as wide as the text; in print the sheets are landscape like the pages,
// each column starts a sheet and no page picture is cut in two.
constexpr std::string_view style = R"(:root { color-scheme: light; }
body { font: 15px/1.45 "DejaVu Sans", system-ui, sans-serif; color: #111; background: #fff;
  max-width: 1200px; margin: 1.5em auto; padding: 0 1em; }
h1 { font-size: 1.6em; margin: 0 0 .2em; }
h2 { font-size: 1.3em; margin: 1.6em 0 .4em; }
h3 { font-size: 1.05em; margin: 1.2em 0 .3em; }
p { margin: .3em 0; }
.run, .note { color: #444; }
a { color: #0645ad; }
.wide { overflow-x: auto; }
table.rules { border-collapse: collapse; border-top: 2px solid #000; border-bottom: 2px solid #000;
  font-variant-numeric: tabular-nums; margin: .5em 0; }
table.rules thead th { border-bottom: 1px solid #000; font-weight: 600; white-space: normal;
  vertical-align: bottom; }
#summary table.rules { font-size: .88em; }
table.rules th, table.rules td { padding: .2em .55em; text-align: right; white-space: nowrap; }
table.rules .text { text-align: left; }
figure.page { margin: 1em 0; }
figure.page svg { display: block; width: 100%; height: auto; background: #fff; }
figure.page figcaption { color: #444; font-size: .9em; }
@page { size: letter landscape; margin: 10mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 10pt; }
  a { color: inherit; text-decoration: none; }
  nav { display: none; }
  .wide { overflow: visible; }
  section.column { break-before: page; }
  figure.page { break-inside: avoid; margin: 4mm 0; }
  figure.page svg { width: auto; height: 160mm; max-width: 100%; margin: 0 auto; }
  table.rules tr { break-inside: avoid; }
}
)";

// The summary table's columns: the fields a reader compares across
// columns, under short headings.
struct SummaryColumn {
  std::size_t field;
  std::string_view heading;
};
const SummaryColumn summary_columns[] = {
    {summary_field("n"), "n"},
    {summary_field("missing"), "missing"},
    {summary_field("below_detection"), "below DL"},
    {summary_field("left_out"), "left out"},
    {summary_field("median"), "median"},
    {summary_field("mad"), "MAD"},
    {summary_field("p95"), "P95"},
    {summary_field("p98"), threshold_label(Threshold::p98)},
    {summary_field("tukey_upper"), threshold_label(Threshold::tukey)},
    {summary_field("tukey_upper_log"), threshold_label(Threshold::tukey_log)},
    {summary_field("median_2mad"), threshold_label(Threshold::median_2mad)},
    {summary_field("median_2mad_log"), threshold_label(Threshold::median_2mad_log)},
    {summary_field("mean_2sd"), threshold_label(Threshold::mean_2sd)},
    {summary_field("background"), "mixture background"},
    {summary_field("flagged_repeats"), "flagged repeats"},
};

// A summary field for reading: numbers rounded, empty fields as a dash.
std::string cell_text(const SummaryValue& value) {
  return std::visit([](const auto& v) -> std::string {
    using V = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<V, std::monostate>)
      return "-";
    else if constexpr (std::is_same_v<V, std::string>)
      return v;
    else if constexpr (std::is_same_v<V, bool>)
      return v ? "yes" : "no";
    else if constexpr (std::is_floating_point_v<V>)
      return readable(v);
    else
      return fmt::format("{}", v);
  }, value);
}

std::string id_text(const Table& table, std::int32_t row) {
  return std::visit([](auto id) { return fmt::format("{}", id); }, row_id(table, row));
}

std::string anchor(const std::string& stem) { return "column-" + stem; }

// A link to a file beside the report, named by its name.
std::string link(std::string_view file) {
  const std::string name = html_escape(file);
  return fmt::format("<a href=\"{}\">{}</a>", name, name);
}

class Writer {
 public:
  Writer(const ReportInput& input, const std::function<void(std::string_view)>& sink)
      : in_(input), s_(input.screening), sink_(sink) {}

  void document() {
    const std::string table_name = html_escape(in_.context.table);
    put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    put("<meta http-equiv=\"Content-Security-Policy\" content=\"{}\">\n", content_policy);
    put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    put("<title>Screening of {}</title>\n<style>\n{}</style>\n</head>\n<body>\n", table_name, style);
    put("<header>\n<h1>Screening of {}</h1>\n", table_name);
    put("<p class=\"run\">{} rows, {} analysed of {} columns screened; {}, {}</p>\n</header>\n",
        s_.table.lines.size(), analysed_count(), s_.columns.size(), html_escape(in_.context.date),
        html_escape(program_line()));
    put("<nav><p>Files: {}, {}</p></nav>\n", link(summary_file), link(anomalies_file));
    summary();
    for (std::size_t i = 0; i < s_.columns.size(); ++i) column(i);
    put("<footer><p class=\"note\">{}, {}</p></footer>\n</body>\n</html>\n", html_escape(program_line()),
        html_escape(in_.context.date));
    flush();
  }

 private:
  // Written out in pieces of about this size.
  static constexpr std::size_t piece = 64 * 1024;

  template <typename... Args>
  void put(fmt::format_string<Args...> format, Args&&... args) {
    fmt::format_to(std::back_inserter(out_), format, std::forward<Args>(args)...);
    if (out_.size() >= piece) flush();
  }
  void flush() {
    if (!out_.empty()) sink_(out_);
    out_.clear();
  }

  std::size_t analysed_count() const {
    std::size_t n = 0;
    for (const auto& column : s_.columns) n += column.analysed;
    return n;
  }

  void summary() {
    put("<section id=\"summary\">\n<h2>Summary</h2>\n<div class=\"wide\">\n<table class=\"rules\">\n");
    put("<thead><tr><th class=\"text\">column</th>");
    for (const auto& c : summary_columns) put("<th>{}</th>", html_escape(c.heading));
    put("<th>anomalies</th><th class=\"text\">status</th></tr></thead>\n<tbody>\n");
    for (std::size_t i = 0; i < s_.columns.size(); ++i) {
      const ColumnAnalysis& a = s_.columns[i];
      const auto values = summary_values(a);
      put("<tr><td class=\"text\"><a href=\"#{}\">{}</a></td>", html_escape(anchor(s_.stems[i])),
          html_escape(analysed_name(a)));
      for (const auto& c : summary_columns) put("<td>{}</td>", html_escape(cell_text(values[c.field])));
      put("<td>{}</td><td class=\"text\">{}</td></tr>\n",
          a.analysed ? fmt::format("{} ({})", a.anomalies.size(), html_escape(threshold_label(a.threshold_method)))
                     : "-",
          html_escape(a.analysed ? a.status : "not analysed: " + a.status));
    }
    put("</tbody>\n</table>\n</div>\n");
    for (const ColumnAnalysis& a : s_.columns)
      if (!a.median_2mad_reason.empty())
        put("<p class=\"note\">{}: no median + 2 MAD threshold: {}.</p>\n", html_escape(analysed_name(a)),
            html_escape(a.median_2mad_reason));
    put("<p class=\"note\">Numbers rounded for reading; the exact values are in {}.</p>\n</section>\n",
        summary_file);
  }

  void column(std::size_t i) {
    const ColumnAnalysis& a = s_.columns[i];
    const std::string& stem = s_.stems[i];
    put("<section class=\"column\" id=\"{}\">\n<h2>{}</h2>\n", html_escape(anchor(stem)), html_escape(analysed_name(a)));
    const std::string left_out = left_out_words(a.counts);
    put("<p>n = {}{}{}</p>\n", a.counts.n, left_out.empty() ? "" : "; ", html_escape(left_out));
    if (!a.analysed) {
      put("<p>Not analysed: {}.</p>\n</section>\n", html_escape(a.status));
      return;
    }
    put("<p>Files:");
    const char* separator = " ";
    for (const std::string& name : column_file_names(stem)) {
      put("{}{}", separator, link(name));
      separator = ", ";
    }
    put("</p>\n");
    thresholds(a);
    pages(i);
    anomalies(a);
    put("</section>\n");
  }

  void thresholds(const ColumnAnalysis& a) {
    put("<p>Anomalies are the samples above the {}, {}.</p>\n<p>Other thresholds:",
        html_escape(threshold_label(a.threshold_method)), html_escape(readable(a.threshold_value())));
    const char* separator = " ";
    for (const Threshold t : all_thresholds) {
      if (t == a.threshold_method) continue;
      put("{}{} {}", separator, html_escape(threshold_label(t)), html_escape(readable(a.threshold(t))));
      if (std::isnan(a.threshold(t))) put(" ({})", html_escape(why_not_applicable(a, t)));
      separator = "; ";
    }
    put("</p>\n");
  }

  void pages(std::size_t i) {
    const std::string& stem = s_.stems[i];
    const std::vector<std::string> documents = in_.pages(i);
    for (std::size_t p = 0; p < documents.size(); ++p) {
      const std::string label =
          fmt::format("{}, page {} of {}", analysed_name(s_.columns[i]), p + 1, documents.size());
      put("<figure class=\"page\">\n{}\n<figcaption>{}</figcaption>\n</figure>\n",
          inline_svg(documents[p], fmt::format("{}-{}-", anchor(stem), p + 1), label), html_escape(label));
    }
  }

  void anomalies(const ColumnAnalysis& a) {
    const std::size_t n = a.anomalies.size();
    put("<h3>Anomalies: {} above the {}</h3>\n", n, html_escape(threshold_label(a.threshold_method)));
    if (n == 0) {
      put("<p>No value is above the threshold.</p>\n");
      return;
    }
    const std::size_t shown = std::min(n, listed_anomalies);
    if (shown < n)
      put("<p class=\"note\">The {} largest; all {} are in {}.</p>\n", shown, n, link(anomalies_file));
    put("<div class=\"wide\">\n<table class=\"rules\">\n<thead><tr><th class=\"text\">id</th><th>value</th>"
        "<th class=\"text\">above</th></tr></thead>\n<tbody>\n");
    for (std::size_t k = 0; k < shown; ++k) {
      const Anomaly& anomaly = a.anomalies[k];
      put("<tr><td class=\"text\">{}</td><td>{}</td><td class=\"text\">", html_escape(id_text(s_.table, anomaly.row)),
          html_escape(readable(anomaly.value)));
      const char* separator = "";
      for (const Threshold t : all_thresholds) {
        if (!anomaly.exceeds_threshold(t)) continue;
        put("{}{}", separator, html_escape(threshold_label(t)));
        separator = ", ";
      }
      put("</td></tr>\n");
    }
    put("</tbody>\n</table>\n</div>\n");
  }

  const ReportInput& in_;
  const Screening& s_;
  const std::function<void(std::string_view)>& sink_;
  std::string out_;
};

// Appends text[from, to) to out with `prefix` after every id="..., href="#
// and url(#, the three ways an SVG document names and refers to its parts.
void prefix_ids(std::string& out, std::string_view text, std::string_view prefix) {
  static constexpr std::array<std::string_view, 3> marks = {" id=\"", "href=\"#", "url(#"};
  // Where each mark is next found; a mark is looked for again only once
  // passed, so a page is read once however its marks are mixed.
  std::array<std::size_t, marks.size()> found{};
  for (std::size_t m = 0; m < marks.size(); ++m) found[m] = text.find(marks[m]);
  std::size_t at = 0;
  for (;;) {
    std::size_t m = 0;
    for (std::size_t k = 1; k < marks.size(); ++k)
      if (found[k] < found[m]) m = k;
    if (found[m] == std::string_view::npos) break;
    const std::size_t end = found[m] + marks[m].size();
    out.append(text.substr(at, end - at));
    out.append(prefix);
    at = end;
    found[m] = text.find(marks[m], at);
  }
  out.append(text.substr(at));
}

// The value of attribute `name` in the tag `tag` ("" when it has none).
std::string_view attribute(std::string_view tag, std::string_view name) {
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t start = tag.find(key);
  if (start == std::string_view::npos) return {};
  const std::size_t begin = start + key.size();
  const std::size_t end = tag.find('"', begin);
  return end == std::string_view::npos ? std::string_view{} : tag.substr(begin, end - begin);
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string inline_svg(std::string_view document, std::string_view prefix, std::string_view label) {
  const std::size_t start = document.find("<svg");
  if (start == std::string_view::npos) return {};
  const std::size_t tag_end = document.find('>', start);
  if (tag_end == std::string_view::npos) return {};
  const std::string_view tag = document.substr(start, tag_end - start);
  // The opening tag is written anew: the viewBox kept, the fixed width and
  // height left to the style, so the page scales; no namespaces, which an
  // HTML parser supplies itself for svg and xlink:href.
  std::string out = "<svg";
  const std::string_view view_box = attribute(tag, "viewBox");
  if (!view_box.empty()) out += fmt::format(" viewBox=\"{}\"", view_box);
  out += fmt::format(" role=\"img\" aria-label=\"{}\">", html_escape(label));
  std::string_view body = document.substr(tag_end + 1);
  while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.remove_suffix(1);
  prefix_ids(out, body, prefix);
  return out;
}

void write_report_html(const ReportInput& input, const std::function<void(std::string_view)>& sink) {
  Writer(input, sink).document();
}

std::string report_html(const ReportInput& input) {
  std::string text;
  write_report_html(input, [&text](std::string_view bytes) { text.append(bytes); });
  return text;
}

}  // namespace geoscreen
