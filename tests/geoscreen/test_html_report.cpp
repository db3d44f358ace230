// The HTML report on hand-built screenings: escaping of everything that
// comes from the table, the summary table's rows and rounding, a column's
// files, thresholds, pages and anomalies, and pages made fit to sit inline
// side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geoscreen/html_report.h"
#include "geoscreen/report_svg.h"

namespace {

using namespace geoscreen;

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(HtmlEscape, MarkupCharactersOnlyAndEachOnce) {
  struct Case { const char* text; const char* escaped; };
  for (const Case& c : {Case{"Cu ppm", "Cu ppm"}, {"", ""}, {"a<b>c", "a&lt;b&gt;c"}, {"&amp;", "&amp;amp;"},
                        {"say \"hi\"", "say &quot;hi&quot;"}, {"it's", "it&#39;s"},
                        {"\xc2\xb5g/g \xc3\x98", "\xc2\xb5g/g \xc3\x98"}}) {
    EXPECT_EQ(html_escape(c.text), c.escaped) << c.text;
  }
}

// Two pages as cairo writes them: the same glyph and clip ids on both.
std::string cairo_page(const std::string& glyph) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
         "width=\"792pt\" height=\"612pt\" viewBox=\"0 0 792 612\" version=\"1.1\">\n"
         "<defs>\n<g>\n<symbol overflow=\"visible\" id=\"glyph0-1\">\n<path d=\"" + glyph + "\"/>\n</symbol>\n"
         "</g>\n<clipPath id=\"clip1\">\n<path d=\"M 0 0 L 10 0 L 10 10 Z\"/>\n</clipPath>\n</defs>\n"
         "<g clip-path=\"url(#clip1)\" clip-rule=\"nonzero\">\n"
         "<use xlink:href=\"#glyph0-1\" x=\"72\" y=\"40\"/>\n</g>\n</svg>\n";
}

TEST(InlineSvg, IdsAndReferencesPrefixedSizeLeftToTheStyle) {
  const std::string svg = inline_svg(cairo_page("M 1 1"), "p1-", "Cu, page 1 of 3");
  EXPECT_EQ(svg.find("<?xml"), std::string::npos);
  EXPECT_EQ(svg.rfind("<svg viewBox=\"0 0 792 612\" role=\"img\" aria-label=\"Cu, page 1 of 3\">", 0), 0u) << svg;
  EXPECT_EQ(svg.find("width=\"792pt\""), std::string::npos);
  EXPECT_EQ(svg.find("://"), std::string::npos);  // no namespace URIs, nothing that looks like a link
  for (const char* piece : {"id=\"p1-glyph0-1\"", "id=\"p1-clip1\"", "url(#p1-clip1)", "xlink:href=\"#p1-glyph0-1\""})
    EXPECT_NE(svg.find(piece), std::string::npos) << piece;
  EXPECT_EQ(occurrences(svg, "\"glyph0-1\""), 0u);
  EXPECT_EQ(occurrences(svg, "#glyph0-1"), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
  // The label is text from the table, escaped like the rest.
  EXPECT_NE(inline_svg(cairo_page(""), "p-", "<Cu & \"Zn\">").find("aria-label=\"&lt;Cu &amp; &quot;Zn&quot;&gt;\""),
            std::string::npos);
  EXPECT_EQ(inline_svg("not an svg document", "p-", "x"), "");
}

// Two pages with the same glyph and one with another: each outline is
// defined once in the report, and every page's uses refer to it.
TEST(ReportSvg, EachGlyphOutlineIsDefinedOnceAndEveryPageRefersToIt) {
  ReportSvg report;
  const std::string one = report.inline_page(cairo_page("M 1 1"), "p1-", "page 1");
  const std::string two = report.inline_page(cairo_page("M 1 1"), "p2-", "page 2");
  const std::string three = report.inline_page(cairo_page("M 3 3"), "p3-", "page 3");
  EXPECT_NE(one.find("<symbol overflow=\"visible\" id=\"g1\">\n<path d=\"M 1 1\"/>\n</symbol>"), std::string::npos)
      << one;
  EXPECT_EQ(two.find("<symbol"), std::string::npos) << two;
  EXPECT_NE(three.find("id=\"g2\">\n<path d=\"M 3 3\""), std::string::npos) << three;
  for (const auto& [page, glyph] : {std::pair{one, "g1"}, {two, "g1"}, {three, "g2"}}) {
    EXPECT_NE(page.find(std::string("<use href=\"#") + glyph + "\" x=\"72\" y=\"40\"/>"), std::string::npos) << page;
    EXPECT_EQ(page.find("glyph0-1"), std::string::npos);
  }
  // The page's other ids stay its own.
  EXPECT_NE(two.find("<clipPath id=\"p2-clip1\">"), std::string::npos);
  EXPECT_NE(two.find("url(#p2-clip1)"), std::string::npos);
}

TEST(ReportSvg, NumbersKeepAtMostThreeDecimalsAndNamesAreLeftAlone) {
  struct Case { const char* text; const char* trimmed; };
  for (const Case& c : {Case{"M 1.402127 1.300401 L 10 2.5", "M 1.402 1.3 L 10 2.5"},
                        {"x=\"43.199219\" y=\"-32.39851\"", "x=\"43.199\" y=\"-32.399\""},
                        {"0.99999 -0.00001 12.0004", "1 0 12"},
                        {"rgb(12.156863%,30.588235%,60.392157%)", "rgb(12.157%,30.588%,60.392%)"},
                        {"<g id=\"c-1.23456-clip1\" href=\"#c-1.23456-x\" url(#c-1.23456-y)",
                         "<g id=\"c-1.23456-clip1\" href=\"#c-1.23456-x\" url(#c-1.23456-y)"},
                        {"glyph0-1 E1.12345", "glyph0-1 E1.12345"}}) {
    EXPECT_EQ(trimmed_numbers(c.text), c.trimmed) << c.text;
  }
}

// A table of five rows whose id column holds markup, and two columns: one
// analysed with two anomalies, one with a single value, not analysed.
struct Fixture {
  Table table;
  std::vector<ColumnAnalysis> columns;
  std::vector<std::vector<std::string>> pages;

  Fixture() {
    table.path = "data/<survey> & co.csv";  // the pages' and the report's name is the caller's
    table.names = {"id", "Cu <ppm>", "Au"};
    table.lines = {2, 3, 4, 5, 6};
    table.ids = {"MEU-001", "<script>alert(1)</script>", "MEU-003", "MEU-\"4\"", "MEU-005"};

    ColumnAnalysis cu;
    cu.name = "Cu <ppm>";
    cu.analysed = true;
    cu.counts = {.n = 4, .missing = 1, .below_detection = 0, .above_limit = 0, .left_out = 0};
    cu.summary = {21.5f, 3.25f, 0.5f, 2.0f, 1.5f};
    cu.mixture_flag = 1;  // contamination index above 1: no mixture estimates
    cu.median = 12.3456789;
    cu.mad = 0.00123456;
    cu.q1 = 10, cu.q3 = 15, cu.p95 = 40, cu.p98 = 45.5;
    cu.tukey_upper = 22.5, cu.tukey_upper_log = 31.25, cu.median_2mad = 12.5, cu.mean_2sd = 28;
    cu.median_2mad_log = 14.5;
    cu.threshold_method = geoscreen::Threshold::tukey;
    // The two anomalies below above each threshold (the mixture does not apply).
    cu.samples_above = {1, 2, 1, 2, 1, 1, 0};
    // Bits in thresholds.csv's order: tukey-log, tukey, median-2mad-log,
    // median-2mad, mean-2sd, p98, mixture.
    cu.anomalies = {{.row = 1, .value = 48.25f, .exceeds = 0b111111, .rank = 1},
                    {.row = 3, .value = 23, .exceeds = 0b001010, .rank = 2}};
    columns.push_back(cu);

    ColumnAnalysis au;
    au.name = "Au";
    au.status = "only 1 value";
    au.counts = {.n = 1, .missing = 4, .below_detection = 0, .above_limit = 0, .left_out = 0};
    columns.push_back(au);

    pages = {{cairo_page("M 1 1"), cairo_page("M 2 2"), cairo_page("M 3 3")}, {}};
  }

  std::string report() const {
    const Screening screening{table, columns, file_stems(columns)};
    const PageContext context{.table = "<survey> & co.csv", .date = "2026-12-24"};
    return report_html({screening, context, [this](std::size_t i) { return pages[i]; }});
  }
};

TEST(HtmlReport, SelfContainedDocumentNamingTheTableTheRowsAndTheDate) {
  const std::string html = Fixture().report();
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("content=\"default-src 'none'; style-src 'unsafe-inline'; img-src data:\""),
            std::string::npos);
  EXPECT_NE(html.find("<title>Screening of &lt;survey&gt; &amp; co.csv</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Screening of &lt;survey&gt; &amp; co.csv</h1>"), std::string::npos);
  EXPECT_NE(html.find("5 rows, 1 analysed of 2 columns screened; 2026-12-24, geoscreen "), std::string::npos);
  EXPECT_NE(html.find("@media print"), std::string::npos);
  // Nothing to fetch and nothing to run.
  EXPECT_EQ(html.find("://"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_EQ(html.find(" src="), std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
}

TEST(HtmlReport, TableTextIsEscapedWherePlaced) {
  const std::string html = Fixture().report();
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(html.find("MEU-&quot;4&quot;"), std::string::npos);
  EXPECT_NE(html.find("<h2>Cu &lt;ppm&gt;</h2>"), std::string::npos);
  EXPECT_EQ(html.find("Cu <ppm>"), std::string::npos);
  // The name is made safe for a file, so anchor and links need no escaping.
  EXPECT_NE(html.find("<a href=\"#column-Cu_ppm_\">Cu &lt;ppm&gt;</a>"), std::string::npos);
  EXPECT_NE(html.find("<section class=\"column\" id=\"column-Cu_ppm_\">"), std::string::npos);
}

TEST(HtmlReport, SummaryRowsRoundedForReading) {
  const std::string html = Fixture().report();
  // n, missing, below DL, left out, median, MAD, P95, P98, fences, med+2MAD,
  // mean+2SD, background (none: mixture not valid), flagged repeats, anomalies.
  EXPECT_NE(html.find("<td>4</td><td>1</td><td>0</td><td>0</td><td>12.35</td><td>0.001235</td>"
                      "<td>40</td><td>45.5</td><td>22.5</td><td>31.25</td><td>12.5</td><td>14.5</td><td>28</td>"
                      "<td>-</td><td>0</td><td>2 (Tukey fence)</td><td class=\"text\">ok</td>"),
            std::string::npos)
      << html;
  // A column not analysed: its counts, dashes, and why.
  EXPECT_NE(html.find("<a href=\"#column-Au\">Au</a></td><td>1</td><td>4</td><td>0</td><td>0</td><td>-</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<td class=\"text\">not analysed: only 1 value</td>"), std::string::npos);
  EXPECT_NE(html.find("<p>Not analysed: only 1 value.</p>"), std::string::npos);
}

TEST(HtmlReport, ColumnFilesThresholdsPagesAndAnomalies) {
  const std::string html = Fixture().report();
  for (const char* link : {"<a href=\"summary.csv\">", "<a href=\"anomalies.csv\">",
                           "<a href=\"Cu_ppm_.edf.csv\">Cu_ppm_.edf.csv</a>", "<a href=\"Cu_ppm_.jumps.csv\">",
                           "<a href=\"Cu_ppm_.sorted.csv\">"})
    EXPECT_NE(html.find(link), std::string::npos) << link;
  EXPECT_EQ(html.find("Au.edf.csv"), std::string::npos);  // not analysed: no files written
  EXPECT_NE(html.find("<p>n = 4; 1 missing</p>"), std::string::npos);
  EXPECT_NE(html.find("<p>Anomalies are the samples above the <a class=\"term\" href=\"#g-tukey\">Tukey fence</a>, "
                      "22.5: 2 of them.</p>"),
            std::string::npos)
      << html;
  // Every method as text, the deciding one marked, one that does not apply with its reason.
  for (const char* row :
       {"<tr class=\"decision\"><td class=\"text\"><a class=\"term\" href=\"#g-tukey\">Tukey fence</a></td>"
        "<td>22.5</td><td>2</td><td class=\"text why\">decides: the anomalies</td></tr>",
        "<tr><td class=\"text\"><a class=\"term\" href=\"#g-tukey-log\">Tukey fence (logs)</a></td><td>31.25</td>"
        "<td>1</td><td class=\"text why\"></td></tr>",
        "<tr><td class=\"text\"><a class=\"term\" href=\"#g-p98\">P98</a></td><td>45.5</td><td>1</td>",
        "<tr><td class=\"text\"><a class=\"term\" href=\"#g-mixture\">mixture background + 2 SD</a></td><td>-</td>"
        "<td>-</td><td class=\"text why\">the mixture estimates are not valid</td></tr>"})
    EXPECT_NE(html.find(row), std::string::npos) << row;

  // Three pages of the analysed column, in order, each with its own glyph
  // (defined once in the report) and its own clip ids.
  EXPECT_EQ(occurrences(html, "<figure class=\"page\">"), 3u);
  const std::size_t first = html.find("id=\"g1\">\n<path d=\"M 1 1\"");
  const std::size_t second = html.find("id=\"g2\">\n<path d=\"M 2 2\"");
  const std::size_t third = html.find("id=\"g3\">\n<path d=\"M 3 3\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(html.find("url(#column-Cu_ppm_-2-clip1)"), std::string::npos);
  // Beside each picture, as text: the decision, the count and the largest ids.
  EXPECT_NE(html.find("<figcaption>Cu &lt;ppm&gt;, page 2 of 3. Tukey fence 22.5: 2 anomalies; the largest: "
                      "&lt;script&gt;alert(1)&lt;/script&gt; 48.25, MEU-&quot;4&quot; 23.</figcaption>"),
            std::string::npos);

  EXPECT_NE(html.find("<h3><a class=\"term\" href=\"#g-anomalies\">Anomalies</a>: 2 above the Tukey fence</h3>"),
            std::string::npos);
  // Ranked, with the thresholds each exceeds: all of those that apply, or their names.
  EXPECT_NE(html.find("<tr><td>1</td><td class=\"text\">&lt;script&gt;alert(1)&lt;/script&gt;</td><td>48.25</td>"
                      "<td class=\"text\">all that apply</td></tr>"),
            std::string::npos);
  EXPECT_NE(html.find("<tr><td>2</td><td class=\"text\">MEU-&quot;4&quot;</td><td>23</td>"
                      "<td class=\"text\">tukey median-2mad</td></tr>"),
            std::string::npos);
}

// Every link to a term of the glossary reaches an entry, and each
// threshold, the anomalies, the mixture and the flagged repeats have one.
TEST(HtmlReport, GlossaryAnchorsResolveFromEveryTerm) {
  const std::string html = Fixture().report();
  ASSERT_NE(html.find("<section id=\"glossary\">"), std::string::npos);
  std::size_t links = 0;
  for (std::size_t at = html.find("href=\"#g-"); at != std::string::npos; at = html.find("href=\"#g-", at + 1)) {
    const std::size_t start = at + 7, end = html.find('"', start);
    const std::string id = html.substr(start, end - start);
    EXPECT_NE(html.find("<dt id=\"" + id + "\">"), std::string::npos) << id;
    ++links;
  }
  EXPECT_GE(links, 15u);
  for (const char* term : {"g-anomalies", "g-tukey-log", "g-tukey", "g-median-2mad-log", "g-median-2mad", "g-mean-2sd",
                           "g-p98", "g-mixture", "g-mixture-model", "g-flagged-repeat", "g-eda-classes"})
    EXPECT_NE(html.find(std::string("<dt id=\"") + term + "\">"), std::string::npos) << term;
}

// A page heavier than the limit as SVG is a PNG picture, at 150 dots per
// inch and 300 for print; the light ones stay SVG.
TEST(HtmlReport, AHeavyPageIsEmbeddedAsPngAtTwoResolutions) {
  Fixture f;
  f.pages[0][1].insert(f.pages[0][1].find("<defs>"), std::string(max_svg_bytes, ' '));
  const Screening screening{f.table, f.columns, file_stems(f.columns)};
  const PageContext context{.table = "survey.csv", .date = "2026-12-24"};
  std::vector<std::string> asked;
  const auto png = [&](std::size_t i, int page, int dots_per_inch) {
    asked.push_back(std::to_string(i) + ":" + std::to_string(page) + "@" + std::to_string(dots_per_inch));
    return std::string(dots_per_inch == 150 ? "low" : "high!");
  };
  const std::string html = report_html({screening, context, [&](std::size_t i) { return f.pages[i]; }, png});
  EXPECT_EQ(asked, (std::vector<std::string>{"0:2@150", "0:2@300"}));
  // "low" and "high!" in base 64.
  EXPECT_NE(html.find("<img alt=\"Cu &lt;ppm&gt;, page 2 of 3\" width=\"1650\" height=\"1275\" "
                      "src=\"data:image/png;base64,bG93\" srcset=\"data:image/png;base64,bG93 1x, "
                      "data:image/png;base64,aGlnaCE= 2x\">"),
            std::string::npos);
  EXPECT_EQ(occurrences(html, "<svg viewBox"), 2u);
}

TEST(HtmlReport, RowLineIsTheIdWithoutAnIdColumn) {
  Fixture f;
  f.table.ids.clear();
  const std::string html = f.report();
  EXPECT_NE(html.find("<tr><td>1</td><td class=\"text\">3</td><td>48.25</td>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>2</td><td class=\"text\">5</td><td>23</td>"), std::string::npos);
}

TEST(HtmlReport, LongListsOfAnomaliesStopAtTheLimitAndPointToTheFile) {
  Fixture f;
  f.table.ids.assign(listed_anomalies + 1, "S");
  f.table.lines.assign(listed_anomalies + 1, 2);
  f.columns[0].anomalies.assign(listed_anomalies + 1, Anomaly{.row = 0, .value = 50, .exceeds = 1});
  const std::string html = f.report();
  EXPECT_NE(html.find(std::to_string(listed_anomalies + 1) + " are in <a href=\"anomalies.csv\">"),
            std::string::npos);
  EXPECT_EQ(occurrences(html, "<td class=\"text\">S</td>"), listed_anomalies);
  EXPECT_EQ(listed_anomalies, 200u);

  f.columns[0].anomalies.clear();
  EXPECT_NE(f.report().find("<h3><a class=\"term\" href=\"#g-anomalies\">Anomalies</a>: 0 above the Tukey fence</h3>\n"
                            "<p>No value is above the threshold.</p>"),
            std::string::npos);
}

// The report is written as it goes: a column's pages are asked for once,
// in order, only when the report reaches that column, and everything
// before them has gone to the sink by then; so at most one column's pages
// are held, however many columns there are.
TEST(HtmlReport, PagesAreAskedForOneColumnAtATimeAsTheReportReachesThem) {
  Fixture f;
  f.columns.push_back(f.columns[0]);
  f.columns.back().name = "Zn";
  f.pages.push_back(f.pages[0]);
  const Screening screening{f.table, f.columns, file_stems(f.columns)};
  const PageContext context{.table = "survey.csv", .date = "2026-12-24"};
  std::string written;
  std::vector<std::size_t> asked;
  std::vector<std::size_t> written_when_asked;
  const auto pages = [&](std::size_t i) {
    asked.push_back(i);
    written_when_asked.push_back(written.size());
    return f.pages[i];
  };
  // Pieces are some tens of kilobytes: pages of that size make the report
  // flush before each column.
  for (auto& column_pages : f.pages)
    for (auto& page : column_pages) page.insert(page.find("<defs>"), std::string(70 * 1024, ' '));
  write_report_html({screening, context, pages}, [&](std::string_view piece) { written.append(piece); });
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 2}));  // Au, not analysed, has none
  ASSERT_EQ(written_when_asked.size(), 2u);
  // When Zn's pages are asked for, Cu's have been written.
  EXPECT_GT(written_when_asked[1], written.find("<h2>Cu &lt;ppm&gt;</h2>") + 3 * 70 * 1024);
  EXPECT_EQ(written, report_html({screening, context, [&](std::size_t i) { return f.pages[i]; }}));
}

}  // namespace
