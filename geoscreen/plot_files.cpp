#include "geoscreen/plot_files.h"

#include <fmt/format.h>

#include <memory>
#include <variant>

#include "plotting/cairo_device.h"

namespace geoscreen {

namespace {

using plotting::CairoDevice;

// Opens a device on a file of the folder, where it may name its page
// files itself.
std::unique_ptr<CairoDevice> open_device(const std::filesystem::path& folder, const std::string& name,
                                         int dots_per_inch) {
  std::string error;
  auto device = CairoDevice::open((folder / name).string(), error,
                                  {.page = page_size, .dots_per_inch = dots_per_inch, .quick_png = true, .new_files_only = true});
  if (!device) throw OutputError(error);
  return device;
}

void finish(CairoDevice& device) {
  device.close();
  if (const std::string error = device.error(); !error.empty()) throw OutputError(error);
}

std::string_view extension(PlotFormat format) {
  switch (format) {
    case PlotFormat::svg: return ".svg";
    case PlotFormat::png: return ".png";
    case PlotFormat::pdf: return ".pdf";
    case PlotFormat::none: break;
  }
  return "";
}

}  // namespace

PageContext with_sample_ids(const PageContext& context, const Table& table) {
  PageContext named = context;
  named.sample_id = [&table](std::int32_t row) {
    return std::visit([](auto id) { return fmt::format("{}", id); }, row_id(table, row));
  };
  return named;
}

void write_plot_files(const std::filesystem::path& folder, const Screening& screening,
                      const PageContext& context, const PlotOptions& options) {
  if (options.format == PlotFormat::none) return;
  const auto columns = screening.columns.size();
  if (options.format == PlotFormat::pdf) {
    auto device = open_device(folder, plots_pdf, options.dots_per_inch);
    for (std::size_t i = 0; i < columns; ++i)
      if (screening.columns[i].analysed) draw_column_pages(*device, screening.columns[i], context);
    finish(*device);
    return;
  }
  // One device per column: it writes STEM-1, STEM-2 ... for its pages.
  for (std::size_t i = 0; i < columns; ++i) {
    if (!screening.columns[i].analysed) continue;
    auto device = open_device(folder, screening.stems[i] + std::string(extension(options.format)),
                              options.dots_per_inch);
    draw_column_pages(*device, screening.columns[i], context);
    finish(*device);
  }
}

std::vector<std::string> svg_pages(const ColumnAnalysis& column, const PageContext& context) {
  auto device = CairoDevice::svg_in_memory({.page = page_size});
  draw_column_pages(*device, column, context);
  device->close();
  std::vector<std::string> pages;
  for (int page = 1; page <= device->pages_kept(); ++page) pages.push_back(device->page_svg(page));
  return pages;
}

}  // namespace geoscreen
