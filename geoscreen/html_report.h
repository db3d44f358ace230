// The screening report: one HTML file a geochemist opens in any browser,
// offline, and prints. It holds everything it shows (the pages as inline
// SVG, its own style) and forbids itself any other load, so it reads the
// same wherever it is copied; the exact values stay in the CSV files it
// links to, beside it in the output folder.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geoscreen/pages.h"
#include "geoscreen/result_files.h"

namespace geoscreen {

// Text made safe inside an element and inside a quoted attribute value.
// Every piece of the table (names, ids, codes) goes through here.
std::string html_escape(std::string_view text);

// A cairo SVG document made fit to sit inline in an HTML page beside
// others: the XML declaration dropped, every id and every reference to one
// prefixed with `prefix` (each page's glyphs and clips would otherwise
// resolve to the first page's, the ids being the same on every page), and
// the fixed size replaced by the page's proportions, so it scales to the
// report's width. `label` names the picture for screen readers.
std::string inline_svg(std::string_view document, std::string_view prefix, std::string_view label);

// At most this many anomalies of a column are listed in the report; the
// rest are counted, and all of them are in anomalies.csv.
inline constexpr std::size_t listed_anomalies = 200;

// A page whose inline SVG would be larger than this is embedded as a PNG
// picture instead (150 dots per inch, and 300 for print).
inline constexpr std::size_t max_svg_bytes = 250 * 1000;

struct ReportInput {
  const Screening& screening;
  const PageContext& context;  // the table's name and the run's date, as the pages show them
  // Column i's pages as SVG documents (none for a column not analysed),
  // asked for once a column in the screening's order, as the report reaches
  // it: so the pages can be drawn as they are written, one column's at a time.
  std::function<std::vector<std::string>(std::size_t i)> pages;
  // Page p (1, 2 ...) of column i as a PNG image at that many dots per
  // inch, for a page too heavy as SVG; unset: every page as SVG.
  std::function<std::string(std::size_t i, int page, int dots_per_inch)> png_page = nullptr;
};

inline constexpr const char* report_file = "report.html";

// Writes report.html to `sink` as it goes, in pieces of some tens of
// kilobytes: it never holds more than one column's pages.
void write_report_html(const ReportInput& input, const std::function<void(std::string_view)>& sink);

// The whole report.html in one string.
std::string report_html(const ReportInput& input);

}  // namespace geoscreen
