// What a plot page is drawn on. Everything is in inches on a landscape
// page (the pen library's is 11 by 8 inches), origin at the lower left
// corner, y up. Callers clip what they draw to the page before calling a
// device (the pen library cuts segments at its edge), so a device only ever
// sees finite, sane coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plotting {

inline constexpr double page_width = 11.0;
inline constexpr double page_height = 8.0;

struct PageSize {
  double width, height;  // inches
};
inline constexpr PageSize pen_library_page{page_width, page_height};
inline constexpr PageSize letter_landscape{11.0, 8.5};

struct Point {
  double x, y;
};

// A colour as 0xRRGGBB.
using Colour = std::uint32_t;

// Markers of one kind: all of one colour, line width, size and code.
struct MarkerGroup {
  Colour colour;
  double line_width, size;
  int code;
  std::vector<Point> centres;
};

class Device {
 public:
  virtual ~Device() = default;

  // A new page; called before the first drawing of every page. The pen and
  // the dash, which may be set between pages, carry over to the next.
  virtual void begin_page() = 0;
  // Lifts the pen and puts it at (x, y).
  virtual void move_to(double x, double y) = 0;
  // Draws a straight line from the pen position to (x, y).
  virtual void line_to(double x, double y) = 0;
  // Text whose lower left corner is at (x, y), capitals `height` tall,
  // turned `angle` degrees anticlockwise about that corner.
  virtual void text(double x, double y, double height, double angle, std::string_view text) = 0;
  // How far the text advances along its baseline at that height.
  virtual double text_width(std::string_view text, double height) const = 0;
  // Marker `code` (3: a plus sign) of size `height`, centred on (x, y).
  virtual void symbol(double x, double y, double height, int code) = 0;
  // Pen 1 (black) or 2 (the second colour) for what follows.
  virtual void set_pen(int pen) = 0;
  // Lines that follow are dashed with dashes and gaps of `length`; 0 is solid.
  virtual void set_dash(double length) = 0;
  // Any colour for what follows (lines, fills, markers, text), until the
  // next set_pen or set_colour.
  virtual void set_colour(Colour rgb) = 0;
  // Lines that follow are `width` inches wide (the pen library's are 0.01).
  virtual void set_line_width(double width) = 0;
  // The polygon through the corners, closed, filled in the current colour
  // without an outline.
  virtual void fill_polygon(const std::vector<Point>& corners) = 0;
  // The same marker at every centre, as symbol() draws it, in one go.
  virtual void symbols(const std::vector<Point>& centres, double height, int code) = 0;
  // Many markers, the groups in order, as symbols() draws each; a device
  // may draw a large layer as one image (tens of thousands of vector
  // markers make a page slow to write and to show). Leaves the colour and
  // the line width of the last group.
  virtual void marker_layer(const std::vector<MarkerGroup>& groups) {
    for (const MarkerGroup& group : groups) {
      set_colour(group.colour);
      set_line_width(group.line_width);
      symbols(group.centres, group.size, group.code);
    }
  }
  // Ends the current page.
  virtual void end_page() = 0;
  // Finishes the output; nothing is drawn after it.
  virtual void close() = 0;
  // The first failure to write the output, with the file it concerns;
  // empty while all is well.
  virtual std::string error() const { return {}; }
};

}  // namespace plotting
