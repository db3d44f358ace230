/*
 * Builds the screening report as HTML text and hands it to the caller's sink piece by piece. One
 * Writer per report walks the screening in a fixed order: head and style, glossary, summary table,
 * then a section per column. It collects the text in a buffer that goes to the sink whenever it
 * passes a set size, and once more at the end. A column's page pictures are asked for only when
 * its section is reached, and a page too heavy as SVG is replaced by base64 PNG pictures. Links
 * join the parts, so the anchors made for sections and glossary entries must be spelled the same
 * where they are defined and where they are used. Text from the table is escaped on its way into
 * the markup, while the style and the glossary's entries are markup already and go in as they are.
 */
#include "geoscreen/html_report.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "geoscreen/presentation.h"
#include "geoscreen/report_svg.h"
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
a.term { color: inherit; text-decoration: underline dotted; }
.wide { overflow-x: auto; }
table.rules { border-collapse: collapse; border-top: 2px solid #000; border-bottom: 2px solid #000;
  font-variant-numeric: tabular-nums; margin: .5em 0; }
table.rules thead th { border-bottom: 1px solid #000; font-weight: 600; white-space: normal;
  vertical-align: bottom; }
#summary table.rules { font-size: .88em; }
table.rules th, table.rules td { padding: .2em .55em; text-align: right; white-space: nowrap; }
table.rules .text { text-align: left; }
table.rules tr.decision td { font-weight: 600; }
table.rules td.why { white-space: normal; color: #444; }
#glossary dl { margin: .3em 0; }
#glossary dt { font-weight: 600; margin-top: .5em; }
#glossary dd { margin: 0 0 0 1.5em; }
figure.page { margin: 1em 0; }
figure.page svg, figure.page img { display: block; width: 100%; height: auto; background: #fff; }
figure.page figcaption { color: #444; font-size: .9em; }
.anomaly-list { display: grid; grid-template-columns: repeat(auto-fill, minmax(17em, 1fr)); gap: 0 1.5em;
  align-items: start; }
.anomaly-list table.rules { margin: 0; font-size: .88em; }
@page { size: letter landscape; margin: 10mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 9pt; line-height: 1.3; }
  a { color: inherit; text-decoration: none; }
  nav { display: none; }
  .wide { overflow: visible; }
  h2, h3, #glossary dt { break-after: avoid; }
  #glossary dd { break-inside: avoid; }
  section.column { break-before: page; }
  section.column h2 { margin-top: 0; }
  .opening { break-inside: avoid; }
  .opening table.rules { font-size: 8pt; margin: 1mm 0; }
  .opening table.rules td, .opening table.rules th { padding: 0 .5em; }
  figure.page { break-inside: avoid; margin: 2mm 0; }
  figure.page svg, figure.page img { width: auto; height: 170mm; max-width: 100%; margin: 0 auto; }
  .opening figure.page svg, .opening figure.page img { height: 120mm; }
  figure.page figcaption { font-size: 8pt; }
  .anomalies { break-before: page; break-inside: avoid; }
  .anomaly-list { grid-template-columns: repeat(4, 1fr); gap: 0 4mm; }
  .anomaly-list table.rules { font-size: 7pt; line-height: 1.2; }
  .anomaly-list table.rules td, .anomaly-list table.rules th { padding: 0 .3em; }
  table.rules tr { break-inside: avoid; }
}
)";

// The summary table's columns: the fields a reader compares across
// columns, under short headings.
struct SummaryColumn {
  // The position of the value in what summary_values returns for a column; summary() indexes with
  // it directly, so it has to come from summary_field.
  std::size_t field;
  std::string_view heading;
  // When empty the heading is written as plain escaped text, otherwise as a link, and then a
  // glossary entry with exactly this term must exist for the link to lead anywhere.
  std::string_view term = {};  // the glossary's entry for it, if any
};
// The order here is the order on the page. summary() runs over this list once for the headings and
// once for each row's cells, so a new entry needs no other change to stay aligned. The threshold
// columns take their words from threshold_label and their links from threshold_name, as the
// sections of the columns do.
const SummaryColumn summary_columns[] = {
    {summary_field("n"), "n"},
    {summary_field("missing"), "missing"},
    {summary_field("below_detection"), "below DL"},
    {summary_field("left_out"), "left out"},
    {summary_field("median"), "median"},
    {summary_field("mad"), "MAD"},
    {summary_field("p95"), "P95"},
    {summary_field("p98"), threshold_label(Threshold::p98), threshold_name(Threshold::p98)},
    {summary_field("tukey_upper"), threshold_label(Threshold::tukey), threshold_name(Threshold::tukey)},
    {summary_field("tukey_upper_log"), threshold_label(Threshold::tukey_log), threshold_name(Threshold::tukey_log)},
    {summary_field("median_2mad"), threshold_label(Threshold::median_2mad), threshold_name(Threshold::median_2mad)},
    {summary_field("median_2mad_log"), threshold_label(Threshold::median_2mad_log),
     threshold_name(Threshold::median_2mad_log)},
    {summary_field("mean_2sd"), threshold_label(Threshold::mean_2sd), threshold_name(Threshold::mean_2sd)},
    {summary_field("background"), "mixture background", "mixture-model"},
    {summary_field("flagged_repeats"), "flagged repeats", "flagged-repeat"},
};

// A summary field for reading: numbers rounded, empty fields as a dash.
std::string cell_text(const SummaryValue& value) {
  // The lambda names its return type because std::visit needs the same type from every
  // alternative.
  return std::visit([](const auto& v) -> std::string {
    using V = std::decay_t<decltype(v)>;
    // The test for bool must stay ahead of the last branch, where fmt would write true or false
    // instead of yes or no. Whole numbers reach that last branch and are written in full,
    // unrounded.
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

// The id comes back as a variant, and the generic lambda formats whichever type it holds. The
// result is plain text, so callers escape it before it goes into markup.
std::string id_text(const Table& table, std::int32_t row) {
  return std::visit([](auto id) { return fmt::format("{}", id); }, row_id(table, row));
}

// Three places rely on this spelling: the id of the column's section, the summary's link to it,
// and the prefix of the ids inside the column's pictures.
std::string anchor(const std::string& stem) { return "column-" + stem; }

// A link to a file beside the report, named by its name.
std::string link(std::string_view file) {
  // Escaped once and used twice, which works because html_escape covers both a quoted attribute
  // value and the text of an element.
  const std::string name = html_escape(file);
  return fmt::format("<a href=\"{}\">{}</a>", name, name);
}

// The glossary's anchor of a term ("tukey-log" -> "g-tukey-log").
std::string term_id(std::string_view term) { return "g-" + std::string(term); }

// The words of a term linked to its entry in the glossary.
std::string term_link(std::string_view term, std::string_view words) {
  // Only the words are escaped. The term goes into the href as it is, so it has to be one of the
  // program's own plain names and not text from the table.
  return fmt::format("<a class=\"term\" href=\"#{}\">{}</a>", term_id(term), html_escape(words));
}

// The glossary at the top of the report: what each threshold is, with its
// source, and the other words the pages and tables use. Each entry's
// `term` is its anchor, linked from where the word appears.
struct GlossaryEntry {
  // The name is plain text and is escaped when written. The html is written untouched, so it must
  // already carry its tags and entities, with &amp; or &lt; where such a character is meant.
  std::string_view term, name, html;
};
// The terms of the threshold entries must equal what threshold_name returns, because the summary,
// the column sections and the anomaly heading build their links from those names. Each term may
// occur only once, as it becomes an id in the document. Some entries also link to others by a
// written-out anchor, such as g-mixture-model, which has to follow if the term is renamed.
const GlossaryEntry glossary_entries[] = {
    {"anomalies", "anomalies",
     "The samples strictly above the column&#39;s chosen threshold, the one named as the decision (by default "
     "the Tukey fence on the logs for a column of positive values, the Tukey fence otherwise; "
     "<code>--threshold</code> chooses another). A sample below its detection limit is never one. They are "
     "ranked from the largest value: the report lists the first 200 of a column, anomalies.csv all of them, each "
     "with every threshold it exceeds."},
    {"tukey-log", "Tukey fence (logs)",
     "The upper inner fence of the boxplot on the base-10 logarithms of the values, upper hinge + 1.5 &times; "
     "(upper hinge &minus; lower hinge), transformed back. Reimann, Filzmoser and Garrett (2005, <i>Background and "
     "threshold: critical comparison of methods of determination</i>, Science of the Total Environment 346) "
     "recommend the boxplot on log-transformed data for the skewed distributions of geochemistry."},
    {"tukey", "Tukey fence",
     "Tukey&#39;s upper inner fence on the values themselves (Tukey 1977, <i>Exploratory Data Analysis</i>): "
     "upper hinge + 1.5 &times; (upper hinge &minus; lower hinge). The default when a value is at or below 0."},
    {"median-2mad-log", "median + 2 MAD (logs)",
     "The median + 2 median absolute deviations of the base-10 logarithms, transformed back; the MAD is scaled "
     "by 1.4826 to estimate a normal standard deviation (Reimann et al. 2005)."},
    {"median-2mad", "median + 2 MAD",
     "The median + 2 scaled median absolute deviations of the values. It does not apply when the MAD is 0 (more "
     "than half of the values equal)."},
    {"mean-2sd", "mean + 2 SD",
     "The classical threshold: the mean + 2 sample standard deviations (divisor n &minus; 1). The anomalies "
     "themselves raise both, so on skewed data it lies high (Reimann et al. 2005)."},
    {"p98", "P98", "The 98th percentile (R&#39;s default rule, type 7): 2 % of the samples lie above it whatever "
                   "the data."},
    {"mixture", "mixture background + 2 SD",
     "The top of the fitted normal background: background + 2 &times; measurement error of the <a class=\"term\" "
     "href=\"#g-mixture-model\">mixture</a>; only where the mixture fits."},
    {"mixture-model", "mixture, contamination index",
     "The values are taken as a normal background (its mean: <i>background</i>; its standard deviation: "
     "<i>measurement error</i>) to which a fraction of the samples (the <i>anomalous proportion</i>) carry an "
     "added, exponentially distributed anomalous amount (its mean: the <i>anomalous average</i>), fitted to the "
     "moments. The contamination index, 6 (|skewness| / 2)<sup>4/3</sup> / excess kurtosis with the sign of the "
     "skewness, depends on the anomalous proportion alone and lies between 0 and 1 for every such mixture. When it "
     "does not, the skewness and kurtosis do not fit a background with a fraction of added anomalous values, and "
     "there is no fitted mixture: that says this model does not describe the values, not that they hold no "
     "anomaly. The same holds when the fit would leave no variance for the measurement error."},
    {"flagged-repeat", "flagged repeat",
     "A value that occurs more often than its neighbours allow: its step level is at least 1 &minus; alpha, its "
     "count is at least twice the count the neighbouring distinct values lead one to expect (the median of the "
     "counts of up to 5 on each side), and the Poisson probability of a count that large is below alpha divided "
     "by the number of distinct values. A detection limit, a laboratory&#39;s habitual value or a repeated reading "
     "is flagged; the rounding that makes every value repeat is not."},
    {"eda-classes", "EDA classes (the map)",
     "The seven classes of the exploratory-data-analysis boxplot by which the map draws each sample, cut at "
     "Q1 &minus; 3 HW, Q1 &minus; 1.5 HW, Q1, Q3, Q3 + 1.5 HW and Q3 + 3 HW, with Q1 and Q3 Tukey&#39;s hinges and "
     "HW = Q3 &minus; Q1, on the base-10 logarithms when every value is positive: circles below Q1, "
     "small to large outwards, a cross for the middle half, squares above Q3. Classes 6 and 7 are the samples "
     "above the boxplot&#39;s fence (K&uuml;rzl 1988; Reimann et al. 2005). A censored sample is an open triangle."},
    {"step-level", "step level",
     "The significance level of a distinct value&#39;s step in the empirical distribution, 1 &minus; ((1 &minus; "
     "g) / (1 &minus; 1/N))<sup>N</sup> for a step g = count / N: the strip above page 1 draws it."},
    {"pages", "plotting position, value axis",
     "The pages put the i-th of n ordered values at the probability (i &minus; 0.5) / n, the largest value "
     "too; a distinct value stands at the last of its equal values. The value axis is logarithmic when every "
     "value is positive and the largest is at least 20 times the smallest (<code>--log-axis</code> and "
     "<code>--linear-axis</code> choose); each page says which it has and why."},
};

// The thresholds a sample is above, by the names thresholds.csv uses;
// "all that apply" when it is above every one that applies, as the largest are.
std::string exceeded_words(const ColumnAnalysis& column, const Anomaly& anomaly) {
  std::string words;
  // Stays true until an applicable threshold is found that the sample does not exceed. With five
  // thresholds applying, a sample above all five gives the short phrase, and one above two of them
  // gives those two names with a space between, in the order of all_thresholds.
  bool all = true;
  for (const Threshold t : all_thresholds) {
    // NaN marks a threshold that does not apply to the column. It is passed over before the
    // comparison so that it cannot turn the phrase for the largest samples into a list.
    if (std::isnan(column.threshold(t))) continue;
    if (!anomaly.exceeds_threshold(t)) {
      all = false;
      continue;
    }
    if (!words.empty()) words += ' ';
    words += threshold_name(t);
  }
  return all ? "all that apply" : words;
}

// Standard base64 with padding, for data: addresses. Every three bytes become four digits of six
// bits each: the bytes of "Man" give "TWFu". Empty input gives an empty string.
std::string base64(std::string_view bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The exact final length, the division rounding up to whole groups: 4 bytes give (4 + 2) / 3 * 4
  // = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size, since size - 2 would wrap round to a huge number for inputs shorter
  // than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The bytes go through unsigned char first. Where char is signed, a byte of 128 or more would
    // otherwise extend its sign over the higher bits and spoil the neighbouring digits.
    const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                              static_cast<unsigned char>(bytes[i + 2]));
    for (const int shift : {18, 12, 6, 0}) out += digits[(n >> shift) & 63];
  }
  // One or two bytes are left over. One byte fills two digits and is followed by two equals signs;
  // two bytes fill three digits and are followed by one. The missing bytes count as zero bits.
  if (i < bytes.size()) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16);
    if (i + 1 < bytes.size()) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Rows of one table of the anomaly list (tables side by side, so that 200
// fit one printed sheet).
constexpr std::size_t anomalies_per_table = 50;
// A heavy page's pictures: for the screen, and twice as fine for print.
constexpr int screen_dots_per_inch = 150;
// The 2x written beside the finer picture in pages() states the ratio of these two numbers, so
// they have to change together.
constexpr int print_dots_per_inch = 300;

// Writes one report and is then done with. The methods that write a part append through put() in
// document order, and some leave an element open for the next one to close, so their order is part
// of the markup.
class Writer {
 public:
  // Keeps references only: the input, the screening behind it and the sink must all outlive the
  // Writer.
  Writer(const ReportInput& input, const std::function<void(std::string_view)>& sink)
      : in_(input), s_(input.screening), sink_(sink) {}

  // The order of the whole report. The glossary comes first in the body, though its entries are
  // linked from parts written later; the links work by id, so the order of definition and use does
  // not matter to a browser.
  void document() {
    const std::string table_name = html_escape(in_.context.table);
    put("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    // Placed ahead of the style and the body because a policy given in a meta element governs only
    // what follows it. The policy's own single quotes are harmless inside the double-quoted
    // attribute.
    put("<meta http-equiv=\"Content-Security-Policy\" content=\"{}\">\n", content_policy);
    put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    // The style is passed as an argument and not joined to the format string, where fmt would read
    // its braces as replacement fields.
    put("<title>Screening of {}</title>\n<style>\n{}</style>\n</head>\n<body>\n", table_name, style);
    put("<header>\n<h1>Screening of {}</h1>\n", table_name);
    put("<p class=\"run\">{} rows, {} analysed of {} columns screened; {}, {}</p>\n</header>\n",
        s_.table.lines.size(), analysed_count(), screened_count(), html_escape(in_.context.date),
        html_escape(program_line()));
    put("<nav><p>Files: {}, {}, {}. <a href=\"#glossary\">Glossary</a></p></nav>\n", link(summary_file),
        link(thresholds_file), link(anomalies_file));
    glossary();
    summary();
    // Goes through the columns in the screening's order, which is the order ReportInput promises
    // for its calls to pages.
    for (std::size_t i = 0; i < s_.columns.size(); ++i) column(i);
    put("<footer><p class=\"note\">{}, {}</p></footer>\n</body>\n</html>\n", html_escape(program_line()),
        html_escape(in_.context.date));
    // Sends what is left below the size limit; without it the end of the report would stay in the
    // buffer.
    flush();
  }

 private:
  // Written out in pieces of about this size.
  static constexpr std::size_t piece = 64 * 1024;

  // The format string is checked against its arguments at compile time. Arguments are inserted as
  // they are, so escaping is up to each caller.
  template <typename... Args>
  void put(fmt::format_string<Args...> format, Args&&... args) {
    fmt::format_to(std::back_inserter(out_), format, std::forward<Args>(args)...);
    // Checked only after the whole text is appended, so a piece can exceed the limit by the length
    // of one call, which for an embedded picture may be much. Pieces may end anywhere in the
    // markup, and the sink has to join them in order.
    if (out_.size() >= piece) flush();
  }
  void flush() {
    // The sink gets a view of the buffer, which is cleared straight afterwards, so it must have
    // copied or written the bytes by the time it returns. It is never called with an empty piece.
    if (!out_.empty()) sink_(out_);
    out_.clear();
  }

  std::size_t analysed_count() const {
    std::size_t n = 0;
    // The flag adds 1 or 0, so this counts the columns for which it is set.
    for (const auto& column : s_.columns) n += column.analysed;
    return n;
  }
  // The columns of element values: not the id, the coordinates, codes or text.
  std::size_t screened_count() const {
    std::size_t n = 0;
    for (const auto& column : s_.columns) n += !column.set_aside;
    return n;
  }

  // One row for every column, analysed or not. The anomaly count and the status are not in
  // summary_columns; they are added by hand after the loop, once in the heading and once in each
  // row, and must stay in step.
  void summary() {
    put("<section id=\"summary\">\n<h2>Summary</h2>\n<div class=\"wide\">\n<table class=\"rules\">\n");
    put("<thead><tr><th class=\"text\">column</th>");
    for (const auto& c : summary_columns)
      put("<th>{}</th>", c.term.empty() ? html_escape(c.heading) : term_link(c.term, c.heading));
    put("<th>{}</th><th class=\"text\">status</th></tr></thead>\n<tbody>\n", term_link("anomalies", "anomalies"));
    for (std::size_t i = 0; i < s_.columns.size(); ++i) {
      const ColumnAnalysis& a = s_.columns[i];
      const auto values = summary_values(a);
      // The link target is stems[i], so stems and columns must run in parallel. The same stem
      // gives the section its id in column().
      put("<tr><td class=\"text\"><a href=\"#{}\">{}</a></td>", html_escape(anchor(s_.stems[i])),
          html_escape(analysed_name(a)));
      for (const auto& c : summary_columns) put("<td>{}</td>", html_escape(cell_text(values[c.field])));
      // For a column not analysed the count is a dash, so that it cannot be read as zero anomalies
      // found, and the status says why.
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

  void glossary() {
    put("<section id=\"glossary\">\n<h2>Glossary</h2>\n<dl>\n");
    // The one place where stored text goes out as markup without html_escape; see the html field
    // of GlossaryEntry.
    for (const GlossaryEntry& entry : glossary_entries)
      put("<dt id=\"{}\">{}</dt>\n<dd>{}</dd>\n", term_id(entry.term), html_escape(entry.name), entry.html);
    put("</dl>\n</section>\n");
  }

  // Writes a column's section. The div of class opening begun here holds the heading, the
  // threshold table and the first page, which the print style keeps on one sheet. It is closed
  // inside pages(), so thresholds() must run before that call and anomalies() after it.
  void column(std::size_t i) {
    const ColumnAnalysis& a = s_.columns[i];
    const std::string& stem = s_.stems[i];
    put("<section class=\"column\" id=\"{}\">\n<div class=\"opening\">\n<h2>{}</h2>\n", html_escape(anchor(stem)),
        html_escape(name_with_unit(a)));
    const std::string left_out = left_out_words(a.counts);
    put("<p>n = {}{}{}</p>\n", a.counts.n, left_out.empty() ? "" : "; ", html_escape(left_out));
    // Leaves before any picture is asked for. As pages() is not reached, both the opening div and
    // the section are closed here.
    if (!a.analysed) {
      put("<p>Not analysed: {}.</p>\n</div>\n</section>\n", html_escape(a.status));
      return;
    }
    put("<p>Files:");
    // A space before the first name and a comma before each later one, so no separator is left at
    // the end of the list.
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

  // Every method with its value, the samples above it, and which decides,
  // as text a reader can find and copy.
  void thresholds(const ColumnAnalysis& a) {
    put("<p>Anomalies are the samples above the {}, {}: {} of them.</p>\n",
        term_link(threshold_name(a.threshold_method), threshold_label(a.threshold_method)),
        html_escape(readable(a.threshold_value())), a.anomalies.size());
    put("<table class=\"rules thresholds\">\n<thead><tr><th class=\"text\">threshold</th><th>value</th>"
        "<th>samples above</th><th class=\"text\"></th></tr></thead>\n<tbody>\n");
    // Every method gets a row, even one that does not apply: it shows a dash for its count and, in
    // the last cell, the reason from why_not_applicable.
    for (const Threshold t : all_thresholds) {
      const double value = a.threshold(t);
      // Tested ahead of NaN for the last cell, so the deciding row carries its own remark and the
      // reason appears only for the other methods.
      const bool decides = t == a.threshold_method;
      put("<tr{}><td class=\"text\">{}</td><td>{}</td><td>{}</td><td class=\"text why\">{}</td></tr>\n",
          decides ? " class=\"decision\"" : "", term_link(threshold_name(t), threshold_label(t)),
          html_escape(readable(value)),
          std::isnan(value) ? std::string("-") : std::to_string(a.samples_above[static_cast<std::size_t>(t)]),
          decides ? std::string("decides: the anomalies")
                  : std::isnan(value) ? html_escape(why_not_applicable(a, t)) : std::string());
    }
    put("</tbody>\n</table>\n");
  }

  // What a picture shows that find and copy should reach: the decision,
  // the count and the largest anomalies' ids.
  std::string caption_facts(const ColumnAnalysis& a) const {
    // Returns plain text in the form: label, value, count, then the largest samples as id and
    // value. It is not escaped here, though it holds ids from the table; pages() does that once
    // for all the column's captions.
    std::string facts = fmt::format("{} {}: {} anomalies", threshold_label(a.threshold_method),
                                    readable(a.threshold_value()), a.anomalies.size());
    // Limited by the list's own length, so a column with fewer anomalies than labels is not read
    // past its end. The list is ranked, so its first entries are the largest, and with none the
    // phrase about the largest is left out.
    const std::size_t named = std::min(a.anomalies.size(), labelled_anomalies);
    for (std::size_t k = 0; k < named; ++k)
      facts += fmt::format("{}{} {}", k == 0 ? "; the largest: " : ", ", id_text(s_.table, a.anomalies[k].row),
                           readable(a.anomalies[k].value));
    return facts;
  }

  // The pages, the first with the column's heading and thresholds (one
  // sheet in print); each as SVG, or as PNG when its SVG is too heavy.
  void pages(std::size_t i) {
    const std::string& stem = s_.stems[i];
    const ColumnAnalysis& a = s_.columns[i];
    // All pages of the column are drawn by this one call and released when the function returns,
    // which keeps the memory in use to a single column's pages.
    const std::vector<std::string> documents = in_.pages(i);
    const std::string facts = html_escape(caption_facts(a));
    for (std::size_t p = 0; p < documents.size(); ++p) {
      const std::string label = fmt::format("{}, page {} of {}", analysed_name(a), p + 1, documents.size());
      // The prefix joins the column's anchor and the page number, for example column-x-2- for the
      // second page of stem x. It differs for every page, as ids must be unique across the whole
      // report.
      std::string picture = svg_.inline_page(documents[p], fmt::format("{}-{}-", anchor(stem), p + 1), label);
      // The limit is held against the SVG as it would be embedded, not the document it was made
      // from. Without a png_page function the SVG stays, whatever its size.
      if (picture.size() > max_svg_bytes && in_.png_page) {
        // png_page counts pages from 1, while p counts from 0.
        const int page = static_cast<int>(p) + 1;
        // The page is drawn twice, once for each resolution, and base64 makes each picture a third
        // longer: 300 kB of PNG takes 400 kB in the report.
        const std::string screen = base64(in_.png_page(i, page, screen_dots_per_inch));
        const std::string print = base64(in_.png_page(i, page, print_dots_per_inch));
        // Width and height are those of the coarser picture in pixels, page size times 150, so a
        // width of 11 gives 1650. The finer one is offered as 2x for the same area, and a browser
        // takes it where the output is dense enough. The coarser one is repeated in src for
        // readers that ignore srcset.
        picture = fmt::format("<img alt=\"{}\" width=\"{}\" height=\"{}\" src=\"data:image/png;base64,{}\" "
                              "srcset=\"data:image/png;base64,{} 1x, data:image/png;base64,{} 2x\">",
                              html_escape(label), static_cast<int>(page_size.width * screen_dots_per_inch),
                              static_cast<int>(page_size.height * screen_dots_per_inch), screen, screen, print);
      }
      // The map, first of a column's pages when the samples have coordinates.
      const std::string map_words =
          p == 0 && s_.maps != nullptr ? " The map draws each sample by its " + term_link("eda-classes", "EDA class") + "."
                                       : std::string();
      // The picture and the sentence about the map are markup already and the facts were escaped
      // above, so only the label is escaped here.
      put("<figure class=\"page\">\n{}\n<figcaption>{}. {}.{}</figcaption>\n</figure>\n", picture, html_escape(label),
          facts, map_words);
      // Closes the opening div that column() began, right after the first figure, so that later
      // pages are free to start new sheets.
      if (p == 0) put("</div>\n");
    }
    // With no pages the loop never closes that div, so it is closed here; otherwise the anomalies
    // would end up inside it.
    if (documents.empty()) put("</div>\n");
  }

  void anomalies(const ColumnAnalysis& a) {
    const std::size_t n = a.anomalies.size();
    put("<div class=\"anomalies\">\n<h3>{}: {} above the {}</h3>\n", term_link("anomalies", "Anomalies"), n,
        html_escape(threshold_label(a.threshold_method)));
    if (n == 0) {
      put("<p>No value is above the threshold.</p>\n</div>\n");
      return;
    }
    // The heading above gives the full count n; only the rows are cut to this number, and the note
    // says which case applies.
    const std::size_t shown = std::min(n, listed_anomalies);
    if (shown < n)
      put("<p class=\"note\">The {} largest; all {} are in {}.</p>\n", shown, n, link(anomalies_file));
    else
      put("<p class=\"note\">Ranked from the largest value; also in {}.</p>\n", link(anomalies_file));
    put("<div class=\"anomaly-list\">\n");
    // Splits the rows into tables of 50 that the style sets side by side. With 120 rows shown they
    // start at 0, 50 and 100 and hold 50, 50 and 20 rows.
    for (std::size_t from = 0; from < shown; from += anomalies_per_table) {
      put("<table class=\"rules\">\n<thead><tr><th>rank</th><th class=\"text\">id</th><th>value</th>"
          "<th class=\"text\">above</th></tr></thead>\n<tbody>\n");
      for (std::size_t k = from; k < std::min(shown, from + anomalies_per_table); ++k) {
        const Anomaly& anomaly = a.anomalies[k];
        // The rank is the place in the list, running on from one table to the next; equal values
        // therefore get different ranks.
        put("<tr><td>{}</td><td class=\"text\">{}</td><td>{}</td><td class=\"text\">{}</td></tr>\n", k + 1,
            html_escape(id_text(s_.table, anomaly.row)), html_escape(readable(anomaly.value)),
            html_escape(exceeded_words(a, anomaly)));
      }
      put("</tbody>\n</table>\n");
    }
    put("</div>\n</div>\n");
  }

  const ReportInput& in_;
  const Screening& s_;
  const std::function<void(std::string_view)>& sink_;
  // Text not yet given to the sink; put() adds to it and flush() empties it.
  std::string out_;
  ReportSvg svg_;
};

// Appends text[from, to) to out with `prefix` after every id="..., href="#
// and url(#, the three ways an SVG document names and refers to its parts.
void prefix_ids(std::string& out, std::string_view text, std::string_view prefix) {
  // The space before id keeps the mark from matching the end of a longer attribute name. The
  // second mark also catches xlink:href, and needs the # so that links to anything outside the
  // document, such as embedded data, stay unchanged.
  static constexpr std::array<std::string_view, 3> marks = {" id=\"", "href=\"#", "url(#"};
  // Where each mark is next found; a mark is looked for again only once
  // passed, so a page is read once however its marks are mixed.
  std::array<std::size_t, marks.size()> found{};
  // A mark that does not occur gets npos, the largest value of its type, so it loses every
  // comparison below without a special case.
  for (std::size_t m = 0; m < marks.size(); ++m) found[m] = text.find(marks[m]);
  std::size_t at = 0;
  for (;;) {
    std::size_t m = 0;
    for (std::size_t k = 1; k < marks.size(); ++k)
      if (found[k] < found[m]) m = k;
    // The nearest mark being npos means that none is left.
    if (found[m] == std::string_view::npos) break;
    // Copies up to and including the mark, then adds the prefix, so it lands directly before the
    // name. With prefix p- the text <g id="a"/><use href="#a"/> becomes <g id="p-a"/><use
    // href="#p-a"/>. Positions refer to the source text and not to out, so the other marks'
    // positions stay valid as out grows.
    const std::size_t end = found[m] + marks[m].size();
    out.append(text.substr(at, end - at));
    out.append(prefix);
    at = end;
    found[m] = text.find(marks[m], at);
  }
  // The rest after the last mark, or the whole text when there was none.
  out.append(text.substr(at));
}

// The value of attribute `name` in the tag `tag` ("" when it has none).
std::string_view attribute(std::string_view tag, std::string_view name) {
  // The leading space makes the whole name match: asking for width does not find stroke-width.
  // Only values in double quotes are found.
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t start = tag.find(key);
  if (start == std::string_view::npos) return {};
  const std::size_t begin = start + key.size();
  const std::size_t end = tag.find('"', begin);
  // An attribute whose closing quote is missing counts as absent. The result is a view into the
  // tag and lives no longer than the text behind it.
  return end == std::string_view::npos ? std::string_view{} : tag.substr(begin, end - begin);
}

}  // namespace

// Works byte by byte, which leaves UTF-8 intact because all bytes of its longer sequences lie
// above the ASCII range. Escaping is to be done exactly once: a second pass would turn &lt; into
// &amp;lt; and show the entity itself to the reader.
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

// Gives an empty string when the text has no svg element or its opening tag never ends. Otherwise
// the result runs from the new opening tag to the document's own closing tag, which is carried
// over with the body.
std::string inline_svg(std::string_view document, std::string_view prefix, std::string_view label) {
  // Starting from the tag itself is what drops the XML declaration and anything else ahead of it.
  const std::size_t start = document.find("<svg");
  if (start == std::string_view::npos) return {};
  const std::size_t tag_end = document.find('>', start);
  if (tag_end == std::string_view::npos) return {};
  const std::string_view tag = document.substr(start, tag_end - start);
  // The opening tag is written anew: the viewBox kept, the fixed width and
  // height left to the style, so the page scales; no namespaces, which an
  // HTML parser supplies itself for svg and xlink:href.
  std::string out = "<svg";
  // Without a viewBox the attribute is left out altogether; an empty one would give the browser no
  // proportions to scale by.
  const std::string_view view_box = attribute(tag, "viewBox");
  if (!view_box.empty()) out += fmt::format(" viewBox=\"{}\"", view_box);
  out += fmt::format(" role=\"img\" aria-label=\"{}\">", html_escape(label));
  std::string_view body = document.substr(tag_end + 1);
  while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.remove_suffix(1);
  // Only the body is prefixed; an id on the old opening tag is not carried over.
  prefix_ids(out, body, prefix);
  return out;
}

// The Writer is a temporary that ends with this statement, so its references to both arguments
// hold throughout. An exception from the sink or from drawing a page passes to the caller, and the
// pieces already sent are not taken back.
void write_report_html(const ReportInput& input, const std::function<void(std::string_view)>& sink) {
  Writer(input, sink).document();
}

std::string report_html(const ReportInput& input) {
  std::string text;
  // Each piece is appended at once, as its bytes last only for the call. The text captured by
  // reference outlives the writing, which is finished when the call returns.
  write_report_html(input, [&text](std::string_view bytes) { text.append(bytes); });
  return text;
}

}  // namespace geoscreen
