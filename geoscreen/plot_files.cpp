#include "geoscreen/plot_files.h"

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <vector>
#include <variant>

#include "geoscreen/map_page.h"
#include "geoscreen/pages_pdf.h"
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

// Passes on to `inner` only what one page draws (1, 2 ...); text is
// measured by it for every page, so each page is laid out as ever.
class OnePage : public plotting::Device {
 public:
  OnePage(plotting::Device& inner, int page) : inner_(inner), page_(page) {}
  void begin_page() override {
    ++at_;
    if (on()) inner_.begin_page();
    // What carries over from the pages before must be the same here.
    if (on()) {
      inner_.set_pen(pen_);
      inner_.set_dash(dash_);
    }
  }
  void move_to(double x, double y) override { if (on()) inner_.move_to(x, y); }
  void line_to(double x, double y) override { if (on()) inner_.line_to(x, y); }
  void text(double x, double y, double height, double angle, std::string_view text) override {
    if (on()) inner_.text(x, y, height, angle, text);
  }
  double text_width(std::string_view text, double height) const override { return inner_.text_width(text, height); }
  void symbol(double x, double y, double height, int code) override { if (on()) inner_.symbol(x, y, height, code); }
  void set_pen(int pen) override {
    pen_ = pen;
    if (on()) inner_.set_pen(pen);
  }
  void set_dash(double length) override {
    dash_ = length;
    if (on()) inner_.set_dash(length);
  }
  void set_colour(plotting::Colour rgb) override { if (on()) inner_.set_colour(rgb); }
  void set_line_width(double width) override { if (on()) inner_.set_line_width(width); }
  void fill_polygon(const std::vector<plotting::Point>& corners) override { if (on()) inner_.fill_polygon(corners); }
  void symbols(const std::vector<plotting::Point>& centres, double height, int code) override {
    if (on()) inner_.symbols(centres, height, code);
  }
  void end_page() override { if (on()) inner_.end_page(); }
  void close() override { inner_.close(); }

 private:
  bool on() const { return at_ == page_; }
  plotting::Device& inner_;
  int page_, at_ = 0;
  int pen_ = 1;
  double dash_ = 0;
};

// A column's pages: its map first, when the samples have coordinates.
void draw_pages(plotting::Device& device, const Screening& screening, std::size_t i, const PageContext& context) {
  if (screening.maps != nullptr) draw_map_page(device, screening.maps->points, screening.maps->columns[i], context);
  draw_column_pages(device, screening.columns[i], context);
}

// Hands every drawing but text to `inner`, and keeps each page's texts
// to be written into its SVG document as <text> elements: a browser lays
// out a few thousand of those in a blink, where a report's pages of glyph
// outlines are tens of thousands of <use> elements, and its find and copy
// reach them. Each text keeps the width it was measured with.
class TextAside : public plotting::Device {
 public:
  explicit TextAside(plotting::Device& inner) : inner_(inner) {}
  void begin_page() override {
    inner_.begin_page();
    pages.emplace_back();
  }
  void move_to(double x, double y) override { inner_.move_to(x, y); }
  void line_to(double x, double y) override { inner_.line_to(x, y); }
  void text(double x, double y, double height, double angle, std::string_view text) override {
    if (!pages.empty()) pages.back() += svg_text(x, y, height, angle, text);
  }
  double text_width(std::string_view text, double height) const override { return inner_.text_width(text, height); }
  void symbol(double x, double y, double height, int code) override { inner_.symbol(x, y, height, code); }
  void set_pen(int pen) override {
    colour_ = pen == 2 ? 0x0033D9 : 0x000000;
    inner_.set_pen(pen);
  }
  void set_dash(double length) override { inner_.set_dash(length); }
  void set_colour(plotting::Colour rgb) override {
    colour_ = rgb;
    inner_.set_colour(rgb);
  }
  void set_line_width(double width) override { inner_.set_line_width(width); }
  void fill_polygon(const std::vector<plotting::Point>& corners) override { inner_.fill_polygon(corners); }
  void symbols(const std::vector<plotting::Point>& centres, double height, int code) override {
    inner_.symbols(centres, height, code);
  }
  void marker_layer(const std::vector<plotting::MarkerGroup>& groups) override { inner_.marker_layer(groups); }
  void end_page() override { inner_.end_page(); }
  void close() override { inner_.close(); }
  std::string error() const override { return inner_.error(); }

  std::vector<std::string> pages;  // per page, its <text> elements

 private:
  // In the SVG's points, y down from the top; the font size from the
  // capitals' height (DejaVu Sans's capitals are 0.729 of its size).
  std::string svg_text(double x, double y, double height, double angle, std::string_view text) const {
    const double px = x * 72, py = (page_size.height - y) * 72;
    std::string escaped;
    for (const char c : text) {
      if (c == '&') escaped += "&amp;";
      else if (c == '<') escaped += "&lt;";
      else if (c == '>') escaped += "&gt;";
      else escaped += c;
    }
    std::string element = fmt::format("<text x=\"{:.2f}\" y=\"{:.2f}\" font-size=\"{:.2f}\" textLength=\"{:.2f}\" lengthAdjust=\"spacingAndGlyphs\"",
                                      px, py, height * 72 / 0.729, inner_.text_width(text, height) * 72);
    if (angle != 0) element += fmt::format(" transform=\"rotate({:.2f} {:.2f} {:.2f})\"", -angle, px, py);
    if (colour_ != 0) element += fmt::format(" fill=\"#{:06X}\"", colour_);
    return element + ">" + escaped + "</text>\n";
  }
  plotting::Device& inner_;
  plotting::Colour colour_ = 0;
};

}  // namespace

std::string png_page(const Screening& screening, std::size_t i, const PageContext& context, int page,
                     int dots_per_inch) {
  auto device = CairoDevice::in_memory({.page = page_size, .dots_per_inch = dots_per_inch});
  OnePage one(*device, page);
  draw_pages(one, screening, i, context);
  device->close();
  return device->pages_kept() >= 1 ? device->page_png(1) : std::string();
}

PageContext with_sample_ids(const PageContext& context, const Table& table) {
  PageContext named = context;
  named.sample_id = [&table](std::int32_t row) {
    return std::visit([](auto id) { return fmt::format("{}", id); }, row_id(table, row));
  };
  return named;
}

std::vector<std::function<void()>> plot_file_jobs(const OutputFolder& folder, const Screening& screening,
                                                  const PageContext& context, const PlotOptions& options) {
  std::vector<std::function<void()>> jobs;
  if (options.format == PlotFormat::none) return jobs;
  std::vector<std::size_t> analysed;
  for (std::size_t i = 0; i < screening.columns.size(); ++i)
    if (screening.columns[i].analysed) analysed.push_back(i);
  if (options.format == PlotFormat::pdf) {
    // Each column's pages into a PDF of their own, joined as they come;
    // the job that brings the last one writes plots.pdf.
    if (analysed.empty())
      jobs.emplace_back([=, &folder] { finish(*open_device(folder.staging(), plots_pdf, options.dots_per_inch, false)); });
    const auto join = std::make_shared<PdfJoin>(analysed.size());
    for (std::size_t k = 0; k < analysed.size(); ++k)
      jobs.emplace_back([=, &folder, &screening, &context, i = analysed[k]] {
        auto device = CairoDevice::pdf_in_memory({.page = page_size, .dots_per_inch = options.dots_per_inch});
        draw_pages(*device, screening, i, context);
        device->close();
        if (const std::string error = device->error(); !error.empty())
          throw OutputError(std::string(plots_pdf) + ": " + error);
        if (!join->add(k, device->pdf_bytes())) return;
        std::string error;
        const std::string pdf = join->joined(error);
        if (!error.empty()) throw OutputError(std::string(plots_pdf) + ": " + error);
        folder.write(plots_pdf, [&](const OutputFolder::Sink& sink) { sink(pdf); });
      });
    return jobs;
  }
  // One device per column: it writes STEM-1, STEM-2 ... for its pages.
  for (const std::size_t i : analysed)
    jobs.emplace_back([=, &folder, &screening, &context] {
      auto device = open_device(folder.staging(), screening.stems[i] + std::string(extension(options.format)),
                                options.dots_per_inch, screening.maps != nullptr);
      draw_pages(*device, screening, i, context);
      finish(*device);
    });
  return jobs;
}

std::vector<std::string> svg_pages(const Screening& screening, std::size_t i, const PageContext& context) {
  auto device = CairoDevice::svg_in_memory({.page = page_size, .dots_per_inch = default_dots_per_inch});
  TextAside texts(*device);
  draw_pages(texts, screening, i, context);
  texts.close();
  std::vector<std::string> pages;
  for (int page = 1; page <= device->pages_kept(); ++page) {
    std::string document = device->page_svg(page);
    const std::size_t end = document.rfind("</svg>");
    const std::string& words = texts.pages[static_cast<std::size_t>(page - 1)];
    if (end != std::string::npos && !words.empty())
      document.insert(end, "<g font-family=\"DejaVu Sans, Verdana, sans-serif\" style=\"white-space: pre\">\n" +
                               words + "</g>\n");
    pages.push_back(std::move(document));
  }
  return pages;
}

}  // namespace geoscreen
