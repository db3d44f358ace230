#include "geoscreen/plot_files.h"

#include <memory>

#include "geoscreen/map_page.h"
#include "plotting/cairo_device.h"

namespace geoscreen {

namespace {

using plotting::CairoDevice;

// Opens a device on a file of the folder, where it may name its page
// files itself.
// A map page, when there is one, is NAME-0, so the others keep their numbers.
std::unique_ptr<CairoDevice> open_device(const std::filesystem::path& folder, const std::string& name,
                                         int dots_per_inch, bool map_page) {
  std::string error;
  auto device = CairoDevice::open((folder / name).string(), error,
                                  {.page = page_size,
                                   .dots_per_inch = dots_per_inch,
                                   .quick_png = true,
                                   .new_files_only = true,
                                   .first_page_number = map_page ? 0 : 1,
                                   .page_own_ids = true});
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

// A column's pages: its map first, when the samples have coordinates.
void draw_pages(plotting::Device& device, const Screening& screening, std::size_t i, const PageContext& context) {
  if (screening.maps != nullptr) draw_map_page(device, screening.maps->points, screening.maps->columns[i], context);
  draw_column_pages(device, screening.columns[i], context);
}

}  // namespace

std::vector<std::function<void()>> plot_file_jobs(const std::filesystem::path& folder, const Screening& screening,
                                                  const PageContext& context, const PlotOptions& options) {
  std::vector<std::function<void()>> jobs;
  if (options.format == PlotFormat::none) return jobs;
  if (options.format == PlotFormat::pdf) {
    jobs.emplace_back([=, &screening, &context] {
      auto device = open_device(folder, plots_pdf, options.dots_per_inch, false);
      for (std::size_t i = 0; i < screening.columns.size(); ++i)
        if (screening.columns[i].analysed) draw_pages(*device, screening, i, context);
      finish(*device);
    });
    return jobs;
  }
  // One device per column: it writes STEM-1, STEM-2 ... for its pages.
  for (std::size_t i = 0; i < screening.columns.size(); ++i) {
    if (!screening.columns[i].analysed) continue;
    jobs.emplace_back([=, &screening, &context] {
      auto device = open_device(folder, screening.stems[i] + std::string(extension(options.format)),
                                options.dots_per_inch, screening.maps != nullptr);
      draw_pages(*device, screening, i, context);
      finish(*device);
    });
  }
  return jobs;
}

void write_plot_files(const std::filesystem::path& folder, const Screening& screening,
                      const PageContext& context, const PlotOptions& options) {
  for (const auto& job : plot_file_jobs(folder, screening, context, options)) job();
}

std::vector<std::string> svg_pages(const Screening& screening, std::size_t i, const PageContext& context) {
  auto device = CairoDevice::svg_in_memory({.page = page_size, .dots_per_inch = default_dots_per_inch});
  draw_pages(*device, screening, i, context);
  device->close();
  std::vector<std::string> pages;
  for (int page = 1; page <= device->pages_kept(); ++page) pages.push_back(device->page_svg(page));
  return pages;
}

}  // namespace geoscreen
