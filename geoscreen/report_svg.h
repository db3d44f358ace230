// The pages as the report holds them inline, made light: cairo writes each
// page with its own copy of every glyph outline it uses and coordinates to
// a millionth, which on a report of sixty pages is most of its weight. A
// ReportSvg gives each distinct outline one definition in the whole report
// (a page refers to an outline an earlier page defined, as <use> may within
// one HTML document), and writes every number with at most three decimals
// (a thousandth of a point or an inch: nothing a screen or a printer shows).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace geoscreen {

class ReportSvg {
 public:
  // The cairo SVG document as an inline <svg> element: the XML declaration
  // and namespaces dropped, the fixed size left to the style (the viewBox
  // kept), every id and reference of the page prefixed with `prefix`, its
  // glyph outlines defined only where the report has not defined them
  // before, numbers trimmed. `label` (escaped here) names it for screen
  // readers. Empty for a text that is no SVG document.
  std::string inline_page(std::string_view document, std::string_view prefix, std::string_view label);

 private:
  std::unordered_map<std::string, std::string> outline_ids_;  // outline -> report-wide id
};

// Every number of the text with more than three decimals rounded to three
// (trailing zeros dropped), ids and references to them left as they are.
std::string trimmed_numbers(std::string_view svg);

}  // namespace geoscreen
