// The pages of a screening as files in the output folder (one PDF, or an
// SVG or PNG file per page) and as SVG documents for the report.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "geoscreen/output_folder.h"
#include "geoscreen/pages.h"
#include "geoscreen/result_files.h"

namespace geoscreen {

enum class PlotFormat { pdf, svg, png, none };

inline constexpr int default_dots_per_inch = 150;

struct PlotOptions {
  PlotFormat format = PlotFormat::pdf;
  int dots_per_inch = default_dots_per_inch;  // PNG pages
};

// The file name of the PDF holding every analysed column's pages.
inline constexpr const char* plots_pdf = "plots.pdf";

// The context with the table's ids for the labels of the largest
// anomalies; the table must outlive it.
PageContext with_sample_ids(const PageContext& context, const Table& table);

// The pages of every analysed column, in table order, written into the
// output folder, each file made new: all of them in plots.pdf, or
// NAME-1.svg ... NAME-3.svg (or .png), NAME the column's file stem, with
// the map page first, NAME-0, when the samples have coordinates. As jobs
// that any thread may run in any order, one per analysed column (none with
// PlotFormat::none; one for an empty plots.pdf when no column is
// analysed); for plots.pdf each draws its column's pages into a PDF of
// their own, and the one that brings in the last writes the file. Each
// throws OutputError. They read `folder`, `screening` and `context`,
// which must outlive them.
std::vector<std::function<void()>> plot_file_jobs(const OutputFolder& folder, const Screening& screening,
                                                  const PageContext& context, const PlotOptions& options);

// Page `page` (1, 2 ...) of the screening's analysed column i, its map
// first as with svg_pages, as a PNG image (empty past its last page), for a
// page too heavy to embed as SVG.
std::string png_page(const Screening& screening, std::size_t i, const PageContext& context, int page,
                     int dots_per_inch);

// The pages of the screening's analysed column i as SVG documents, its map
// first when the samples have coordinates, for the report: their words as
// SVG text (DejaVu Sans, each kept to its measured width), not outlines.
std::vector<std::string> svg_pages(const Screening& screening, std::size_t i, const PageContext& context);

}  // namespace geoscreen
