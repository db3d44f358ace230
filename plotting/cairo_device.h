// The device that makes files: pages drawn with cairo into one PDF, or one
// PNG (240 dots per inch unless asked otherwise, white ground) or SVG file
// per page, chosen by the file name's extension; or kept in memory, as
// images for tests or as SVG text for a report. Pen 1 is black, pen 2 blue;
// lines are 0.01 inch wide until set otherwise; text is DejaVu Sans with the
// given height as the height of its capitals. The bytes depend only on what
// is drawn (and SOURCE_DATE_EPOCH for a PDF's date).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plotting/device.h"

namespace plotting {

inline constexpr int image_dots_per_inch = 240;
inline constexpr std::size_t raster_markers = 4000;

struct CairoOptions {
  PageSize page = pen_library_page;
  int dots_per_inch = image_dots_per_inch;  // PNG and memory images
  // PNG pages through the quick writer (one row filter): as small, in about
  // half the time, but other bytes than cairo's own writer gives, which the
  // interactive analysis keeps so that its plot files stay as they were.
  bool quick_png = false;
  // Files are made new (O_CREAT | O_EXCL | O_NOFOLLOW): a name already
  // taken, by a file or a link, is an error instead of being written over.
  bool new_files_only = false;
  // The number in the first page file's name (NAME-1.png unless told).
  int first_page_number = 1;
  // An SVG page names cairo's surfaces and images by their order in the
  // page (surface1, image2 ...) instead of by cairo's count over the whole
  // process, so its bytes do not depend on what was drawn before or beside
  // it. The interactive analysis keeps cairo's names, so that its plot
  // files stay as they were; SVG pages kept in memory always have their own.
  bool page_own_ids = false;
};

class CairoDevice : public Device {
 public:
  enum class Format { Pdf, Png, Svg, Memory, SvgMemory, PdfMemory };
  using Options = CairoOptions;

  // Opens `path`: .pdf (any case) and unknown extensions give one PDF,
  // .png and .svg give NAME-1.png, NAME-2.png ... Null with `error` set
  // when the file cannot be made.
  static std::unique_ptr<CairoDevice> open(const std::string& path, std::string& error,
                                           const Options& options = {});
  // Pages rendered as images and kept in memory.
  static std::unique_ptr<CairoDevice> in_memory(const Options& options = {});
  // Pages kept in memory as SVG documents (page_svg).
  static std::unique_ptr<CairoDevice> svg_in_memory(const Options& options = {});
  // Pages kept in memory as one PDF document (pdf_bytes, once closed).
  static std::unique_ptr<CairoDevice> pdf_in_memory(const Options& options = {});
  ~CairoDevice() override;

  void begin_page() override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void text(double x, double y, double height, double angle, std::string_view text) override;
  double text_width(std::string_view text, double height) const override;
  void symbol(double x, double y, double height, int code) override;
  void set_pen(int pen) override;
  void set_dash(double length) override;
  void set_colour(Colour rgb) override;
  void set_line_width(double width) override;
  void fill_polygon(const std::vector<Point>& corners) override;
  void symbols(const std::vector<Point>& centres, double height, int code) override;
  // On a PDF or SVG page, a layer of more than raster_markers markers is
  // one image, of the dots per inch of the options.
  void marker_layer(const std::vector<MarkerGroup>& groups) override;
  void end_page() override;
  void close() override;

  // The first failure to write a page or finish the file; empty when none.
  std::string error() const override;
  // In memory: the pages ended so far, and the colour 0xRRGGBB of a pixel
  // (column from the left, row from the top) of page 1, 2 ...
  int pages_kept() const;
  std::uint32_t pixel(int page, int column, int row) const;
  // In memory: page 1, 2 ... as PNG bytes (the quick writer's).
  std::string page_png(int page) const;
  // SVG in memory: the document of page 1, 2 ...
  const std::string& page_svg(int page) const;
  // PDF in memory: the document, complete once the device is closed.
  const std::string& pdf_bytes() const;

 private:
  struct State;
  explicit CairoDevice(std::unique_ptr<State> state);
  static std::unique_ptr<State> memory_state(const Options& options, Format format);
  void stroke_path();
  void stroke_solid();
  std::unique_ptr<State> state_;
};

// $PRN when it is set and not empty, else PRN.PDF in the current directory.
std::string plot_file_path();

}  // namespace plotting
