// A device that draws nothing and keeps every primitive it is given, in
// order and in page inches, for tests to inspect or compare as text.
#pragma once

#include <string>
#include <vector>

#include "plotting/device.h"

namespace plotting {

struct Record {
  enum class Kind { BeginPage, Move, Line, Text, Symbol, Pen, Dash, EndPage, Close, Colour, Width, Fill };
  Kind kind;
  double x = 0, y = 0;  // Move, Line (the end point), Text, Symbol
  double size = 0;      // Text and Symbol height, Dash length, Width
  double angle = 0;     // Text
  int code = 0;         // Pen number, Symbol code
  Colour colour = 0;    // Colour
  std::string text;     // Text
  std::vector<Point> corners;  // Fill
};

// A drawn line from (x1, y1) to (x2, y2), on page `page` (1, 2, ...).
struct Segment {
  double x1, y1, x2, y2;
  int page;
};

class RecordingDevice : public Device {
 public:
  void begin_page() override;
  void move_to(double x, double y) override;
  void line_to(double x, double y) override;
  void text(double x, double y, double height, double angle, std::string_view text) override;
  // Every character advances one height: easy to reckon by hand.
  double text_width(std::string_view text, double height) const override;
  void symbol(double x, double y, double height, int code) override;
  void set_pen(int pen) override;
  void set_dash(double length) override;
  void set_colour(Colour rgb) override;
  void set_line_width(double width) override;
  void fill_polygon(const std::vector<Point>& corners) override;
  // One Symbol record per centre.
  void symbols(const std::vector<Point>& centres, double height, int code) override;
  void end_page() override;
  void close() override;

  const std::vector<Record>& records() const { return records_; }
  // Every Line with the point it starts from.
  std::vector<Segment> segments() const;
  // Every Text record.
  std::vector<Record> texts() const;
  // One line per record, e.g. "line 3.5000 2.0000", "text 1.0000 0.5000
  // h=0.2222 a=90.00 'Title'", "symbol 2.0000 2.0000 h=0.1389 #3", "pen 2",
  // "colour #1F77B4", "width 0.0200", "fill 1.0000 1.0000 2.0000 1.0000 ...".
  std::string dump() const;
  void clear() { records_.clear(); }

 private:
  std::vector<Record> records_;
};

}  // namespace plotting
