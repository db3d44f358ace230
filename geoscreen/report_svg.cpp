/*
 * Turns a cairo page into a lighter inline SVG. The page first passes through inline_svg. One pass
 * then moves its glyph outlines to report-wide ids, a second rewrites the references through the
 * page's own id map, and trimmed_numbers shortens the decimals last. The outline map lives in the
 * ReportSvg and outlasts each call, so a later page may hold references to an outline that only an
 * earlier page's text defines.
 */
#include "geoscreen/report_svg.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "geoscreen/html_report.h"

namespace geoscreen {

namespace {

constexpr int kept_decimals = 3;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Where the value of an id or a reference that starts at `at` ends, or
// npos when none starts there: those are names, not numbers.
std::size_t name_end(std::string_view text, std::size_t at) {
  // The space before id keeps an attribute whose name merely ends in "id" from matching.
  for (const std::string_view mark : {std::string_view(" id=\""), std::string_view("href=\"#")}) {
    if (text.substr(at, mark.size()) == mark) return text.find('"', at + mark.size());
  }
  if (text.substr(at, 5) == "url(#") return text.find(')', at + 5);
  return std::string_view::npos;
}

std::string rounded(std::string_view number) {
  const double value = std::strtod(std::string(number).c_str(), nullptr);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", kept_decimals, value);
  std::string text = buffer;
  // Stripping zeros needs the decimal point that kept_decimals above 0 guarantees: "50.000"
  // becomes "50." and then "50", whereas a bare "50" would become "5".
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  // A small negative such as -0.0004 prints as "-0.000" and is stripped to "-0".
  if (text == "-0") text = "0";
  return text;
}

// The glyph outlines of a page: each <symbol ... id="ID">BODY</symbol>.
constexpr std::string_view symbol_open = "<symbol overflow=\"visible\" id=\"";
constexpr std::string_view symbol_close = "</symbol>";

}  // namespace

std::string trimmed_numbers(std::string_view svg) {
  std::string out;
  out.reserve(svg.size());
  std::size_t i = 0;
  while (i < svg.size()) {
    // The copy stops before the closing quote or bracket, which the next round handles as an
    // ordinary character.
    if (const std::size_t end = name_end(svg, i); end != std::string_view::npos) {
      out.append(svg.substr(i, end - i));
      i = end;
      continue;
    }
    const char c = svg[i];
    // A number starts with a digit that does not continue a name ("glyph0").
    const bool starts = digit(c) && (i == 0 || !(std::isalnum(static_cast<unsigned char>(svg[i - 1])) ||
                                                 svg[i - 1] == '_' || svg[i - 1] == '.'));
    if (!starts) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < svg.size() && digit(svg[j])) ++j;
    if (j + 1 < svg.size() && svg[j] == '.' && digit(svg[j + 1])) {
      std::size_t k = j + 1;
      while (k < svg.size() && digit(svg[k])) ++k;
      // Only longer fractions are rewritten: 12.34567 becomes 12.346, while 1.500 is copied as it
      // stands, zeros included.
      if (k - j - 1 > static_cast<std::size_t>(kept_decimals)) {
        // The sign was copied in an earlier round, so it is taken back and rounded together with
        // the digits.
        const bool negative = !out.empty() && out.back() == '-';
        if (negative) out.pop_back();
        const std::string text = rounded(std::string(negative ? "-" : "") + std::string(svg.substr(i, k - i)));
        out.append(text);
        i = k;
        continue;
      }
      j = k;
    }
    out.append(svg.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string ReportSvg::inline_page(std::string_view document, std::string_view prefix, std::string_view label) {
  std::string page = inline_svg(document, prefix, label);
  if (page.empty()) return page;
  // Step 1: each outline defined once in the report; a page's own glyph
  // ids (already prefixed) mapped to the report-wide ones.
  std::unordered_map<std::string, std::string> local;
  std::string without;
  without.reserve(page.size());
  std::size_t at = 0;
  for (std::size_t open; (open = page.find(symbol_open, at)) != std::string::npos;) {
    const std::size_t id_start = open + symbol_open.size();
    const std::size_t id_end = page.find('"', id_start);
    const std::size_t body_start = page.find('>', id_end) + 1;
    const std::size_t close = page.find(symbol_close, body_start);
    // A failed search for '>' gives npos, which the added 1 wraps to 0. On a malformed symbol the
    // loop ends and the rest of the page is copied unchanged.
    if (id_end == std::string::npos || body_start == 0 || close == std::string::npos) break;
    without.append(page, at, open - at);
    std::string outline = page.substr(body_start, close - body_start);
    // Outlines match by their exact text, before any rounding. The new id is built before the
    // insertion, so the first is "g1"; for a known outline it is discarded and the stored id used.
    auto [known, is_new] = outline_ids_.try_emplace(outline, "g" + std::to_string(outline_ids_.size() + 1));
    local.emplace(page.substr(id_start, id_end - id_start), known->second);
    if (is_new) without.append(std::string(symbol_open) + known->second + "\">" + outline + std::string(symbol_close));
    at = close + symbol_close.size();
  }
  without.append(page, at, std::string::npos);
  // Step 2: the references to them, written as plain href (HTML knows it).
  std::string out;
  out.reserve(without.size());
  constexpr std::string_view reference = "xlink:href=\"#";
  at = 0;
  for (std::size_t ref; (ref = without.find(reference, at)) != std::string::npos;) {
    const std::size_t id_start = ref + reference.size();
    const std::size_t id_end = without.find('"', id_start);
    if (id_end == std::string::npos) break;
    out.append(without, at, ref - at);
    const auto shared = local.find(without.substr(id_start, id_end - id_start));
    out.append("href=\"#");
    // An id that belongs to no glyph outline is kept.
    out.append(shared != local.end() ? shared->second : without.substr(id_start, id_end - id_start));
    at = id_end;
  }
  out.append(without, at, std::string::npos);
  // Step 3: the numbers.
  return trimmed_numbers(out);
}

}  // namespace geoscreen
