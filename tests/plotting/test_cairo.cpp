// The cairo device: pages rendered at 240 dots per inch and looked at pixel
// by pixel, and the plot files it writes (one PDF, or a PNG or SVG file per
// page) with their names, page counts, sizes, reproducible bytes and the
// fatal end when a file cannot be written.
#include <gtest/gtest.h>

#include <cairo.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "plotting/cairo_device.h"
#include "plotting/pen.h"
#include "tests/support/run_program.h"

namespace {

constexpr int dpi = 240;  // page inch to pixels
constexpr int page_rows = 8 * dpi;

bool dark(std::uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) < 0x40 && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40;
}
bool blue(std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, b = rgb & 0xFF;
  return b > 0xA0 && r < 0x40;
}

// Page inches to the pixel whose top left corner is there.
int column(double x) { return static_cast<int>(x * dpi); }
int row(double y) { return page_rows - static_cast<int>(y * dpi); }

class CairoPage : public ::testing::Test {
 protected:
  void SetUp() override {
    plotting::set_device(device.get());
    plotting::PLOTS(0, 0, 3);
  }
  void TearDown() override { plotting::set_device(nullptr); }
  std::uint32_t at(int page, int col, int r) const { return device->pixel(page, col, r); }

  std::unique_ptr<plotting::CairoDevice> device = plotting::CairoDevice::in_memory();
};

TEST_F(CairoPage, AxisLinesAreDarkWhereTheyLieAndTheFrameIsEmpty) {
  plotting::NEWPEN(1);
  plotting::STAXIS(0.2222f, 0.2222f, 0.1111f, 0.1111f, 2);
  plotting::PLOT(2.5f, 2.0f, -3);
  plotting::AXIS(0, 0, "Cu ppm", -6, 7, 0, 0, 1);
  plotting::AXIS(0, 0, "Normal score", 12, 5, 90, -2.5f, 1);
  plotting::PLOT(0, 0, 999);
  ASSERT_EQ(device->pages_kept(), 1);
  // Lines 0.01 inch wide: 2.4 dots, so the two pixels either side of the
  // line's centre are wholly covered. The horizontal axis runs along
  // y = 2 inches (row 1440), the vertical one along x = 2.5 (column 600),
  // each checked between its ticks.
  for (const int r : {row(2.0) - 1, row(2.0)}) EXPECT_TRUE(dark(at(1, column(6.0), r))) << r;
  for (const int c : {column(2.5) - 1, column(2.5)}) EXPECT_TRUE(dark(at(1, c, row(4.5)))) << c;
  // Nothing is drawn inside the frame, nor in the page's top right corner.
  EXPECT_EQ(at(1, column(6.0), row(4.5)), 0xFFFFFFu);
  EXPECT_EQ(at(1, column(10.5), row(7.5)), 0xFFFFFFu);
  // A tick hangs below the horizontal axis at x = 2.5 + 3 inches.
  EXPECT_TRUE(dark(at(1, column(5.5), row(2.0) + 12)));
  EXPECT_EQ(at(1, column(5.0), row(2.0) + 12), 0xFFFFFFu);
}

TEST_F(CairoPage, PenTwoIsBlue) {
  plotting::NEWPEN(2);
  plotting::PLOT(1, 4, 3);
  plotting::PLOT(10, 4, 2);
  plotting::NEWPEN(1);
  plotting::PLOT(1, 3, 3);
  plotting::PLOT(10, 3, 2);
  plotting::PLOT(0, 0, 999);
  EXPECT_TRUE(blue(at(1, column(5), row(4))));
  EXPECT_TRUE(dark(at(1, column(5), row(3))));
}

TEST_F(CairoPage, TextCapitalsAreAsTallAsTheHeightAsked) {
  // An H one inch high from (1, 6): its ink from row 240 (y = 7) down to
  // row 480 (y = 6), give or take the antialiased edge.
  plotting::SYMBOL(1, 6, 1, "H", 0, 1);
  plotting::PLOT(0, 0, 999);
  std::optional<int> top, bottom;
  for (int r = row(7.5); r < row(5.5); ++r) {
    for (int c = column(1); c < column(2); ++c) {
      if (!dark(at(1, c, r))) continue;
      if (!top) top = r;
      bottom = r;
      break;
    }
  }
  ASSERT_TRUE(top && bottom);
  EXPECT_NEAR(*top, row(7), 3);
  EXPECT_NEAR(*bottom, row(6) - 1, 3);
}

TEST_F(CairoPage, EachPageIsKeptApart) {
  plotting::PLOT(1, 1, 3);
  plotting::PLOT(10, 1, 2);
  plotting::PLOT(0, 0, -999);
  plotting::PLOT(1, 7, 3);
  plotting::PLOT(10, 7, 2);
  plotting::PLOT(0, 0, 999);
  ASSERT_EQ(device->pages_kept(), 2);
  EXPECT_TRUE(dark(at(1, column(5), row(1))));
  EXPECT_EQ(at(1, column(5), row(7)), 0xFFFFFFu);
  EXPECT_EQ(at(2, column(5), row(1)), 0xFFFFFFu);
  EXPECT_TRUE(dark(at(2, column(5), row(7))));
}

// ---------------------------------------------------------------- files

// Environment and working folder set for one test and put back after it.
class PlotFile : public ::testing::Test {
 protected:
  void SetUp() override {
    plotting::set_device(nullptr);
    for (const char* name : {"PRN", "SOURCE_DATE_EPOCH"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::filesystem::path file(const std::string& name) const { return scratch.path() / name; }
  std::string read(const std::string& name, bool* exists = nullptr) const {
    return scratch.read(name, exists);
  }

  test_support::ScratchFolder scratch;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A line on each of `pages` pages, then the close.
void draw_pages(int pages) {
  plotting::PLOTS(0, 0, 3);
  plotting::PLOT(2.5f, 2, -3);
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) {
      plotting::PLOT(0, 0, -999);
      plotting::PLOT(2.5f, 2, -3);
    }
    plotting::PLOT(0, 0, 3);
    plotting::PLOT(static_cast<float>(page), 1, 2);
    plotting::SYMBOL(0, 2, 0.2222f, "Page", 0, 4);
    plotting::NUMBER(1, 2, 0.2222f, static_cast<float>(page), 0, 0);
  }
  plotting::PLOT(0, 0, 999);
}

std::size_t count_pages(const std::string& pdf) {
  std::size_t pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  }
  return pages;
}

TEST_F(PlotFile, OnePdfHoldsEveryPage) {
  setenv("PRN", file("plots.pdf").c_str(), 1);
  draw_pages(3);
  bool exists = false;
  const std::string pdf = read("plots.pdf", &exists);
  ASSERT_TRUE(exists);
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(count_pages(pdf), 3u);
  // 11 by 8 inches in points.
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 792 576 ]"), std::string::npos);
}

TEST_F(PlotFile, WithoutPrnThePlotsGoToPrnPdfInTheCurrentFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());
  draw_pages(1);
  std::filesystem::current_path(before);
  bool exists = false;
  EXPECT_EQ(count_pages(read("PRN.PDF", &exists)), 1u);
  EXPECT_TRUE(exists);
}

TEST_F(PlotFile, TheSameRunGivesTheSameBytes) {
  setenv("PRN", file("first.pdf").c_str(), 1);
  draw_pages(2);
  setenv("PRN", file("second.pdf").c_str(), 1);
  draw_pages(2);
  const std::string first = read("first.pdf");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, read("second.pdf"));
  EXPECT_NE(first.find("20000101000000"), std::string::npos) << "a fixed creation date";
}

TEST_F(PlotFile, SourceDateEpochSetsTheCreationDate) {
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
  setenv("PRN", file("dated.pdf").c_str(), 1);
  draw_pages(1);
  const std::string pdf = read("dated.pdf");
  EXPECT_NE(pdf.find("20231114221320"), std::string::npos);
  EXPECT_EQ(pdf.find("20000101000000"), std::string::npos);
}

TEST_F(PlotFile, PngAndSvgGiveOneFilePerPage) {
  struct Row {
    const char* prn;
    const char* page1;
    const char* page2;
  };
  const Row rows[] = {
      {"plot.png", "plot-1.png", "plot-2.png"},
      {"PLOT.PNG", "PLOT-1.PNG", "PLOT-2.PNG"},
      {"plot.svg", "plot-1.svg", "plot-2.svg"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.prn);
    setenv("PRN", file(r.prn).c_str(), 1);
    draw_pages(2);
    bool exists = false;
    for (const char* page : {r.page1, r.page2}) {
      const std::string bytes = read(page, &exists);
      ASSERT_TRUE(exists) << page;
      if (std::string(r.prn).find(".svg") != std::string::npos) {
        EXPECT_NE(bytes.find("<svg"), std::string::npos);
        EXPECT_NE(bytes.find("width=\"792pt\" height=\"576pt\""), std::string::npos);
        continue;
      }
      ASSERT_GT(bytes.size(), 24u);
      EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
      // The header's width and height, big-endian: 11 and 8 inches at 240 dpi.
      const auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
      };
      EXPECT_EQ(be32(16), 2640);
      EXPECT_EQ(be32(20), 1920);
    }
    read(std::string(r.page1).replace(std::string(r.page1).find("-1"), 2, "-3"), &exists);
    EXPECT_FALSE(exists);
  }
}

// A PNG page read back holds, pixel for pixel, the image drawn in memory:
// colours in their order, every row in its place; through either writer.
TEST_F(PlotFile, PngPageReadBackHoldsThePixelsOfThePage) {
  for (const bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "quick writer" : "cairo's writer");
    const plotting::CairoOptions options{plotting::letter_landscape, 50, quick};
    const auto draw = [](plotting::Device& device) {
      device.begin_page();
      device.set_colour(0x1F77B4);
      device.fill_polygon({{1, 1}, {5, 1}, {5, 4}, {1, 4}});
      device.set_colour(0xD62728);
      device.set_line_width(0.05);
      device.move_to(0.5, 7.5);
      device.line_to(10.5, 0.5);
      device.set_pen(1);
      device.text(6, 6, 0.4, 0, "Cu 99.9");
      device.end_page();
      device.close();
    };
    std::string error;
    auto png = plotting::CairoDevice::open(file("pixels.png").string(), error, options);
    ASSERT_TRUE(png) << error;
    draw(*png);
    ASSERT_EQ(png->error(), "");
    auto memory = plotting::CairoDevice::in_memory(options);
    draw(*memory);

    cairo_surface_t* read_back = cairo_image_surface_create_from_png(file("pixels-1.png").c_str());
    ASSERT_EQ(cairo_surface_status(read_back), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(read_back), height = cairo_image_surface_get_height(read_back);
    EXPECT_EQ(width, 550);
    EXPECT_EQ(height, 425);
    const unsigned char* data = cairo_image_surface_get_data(read_back);
    const int stride = cairo_image_surface_get_stride(read_back);
    int differing = 0;
    for (int row = 0; row < height; ++row) {
      const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + row * stride);
      for (int column = 0; column < width; ++column)
        differing += (pixels[column] & 0xFFFFFF) != memory->pixel(1, column, row);
    }
    EXPECT_EQ(differing, 0);
    cairo_surface_destroy(read_back);
  }
}

using PlotFileDeathTest = PlotFile;

TEST_F(PlotFileDeathTest, AFileThatCannotBeMadeOrWrittenEndsTheRun) {
  // The file and the system's reason, then the fatal report: the open in
  // PLOTS, or the writing of a page or of the whole file later.
  struct Row {
    std::string prn;
    const char* reason;
    const char* report;
  };
  const std::string missing = (scratch.path() / "missing").string();
  const Row rows[] = {
      {missing + "/plots.pdf", "No such file or directory", "Error in PLOTS +Error number 3002"},
      {missing + "/plots.png", "No such file or directory", "Error in PLOT +Error number 3003"},
      {missing + "/plots.svg", "No such file or directory", "Error in PLOT +Error number 3003"},
      {"/dev/full", "No space left on device", "Error in PLOT +Error number 3003"},
  };
  for (const Row& r : rows) {
    setenv("PRN", r.prn.c_str(), 1);
    EXPECT_EXIT(draw_pages(2), ::testing::ExitedWithCode(255),
                std::string("plot output cannot be written: .*") + r.reason + ".*" + r.report)
        << r.prn;
  }
}

}  // namespace
