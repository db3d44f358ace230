/*
 * Turns device calls into a flat list of records and reads that list back in three ways. The
 * drawing calls only append, so the list keeps call order and nothing is checked, merged or
 * dropped. The pen position is not tracked while recording; segments() works it out afterwards by
 * replaying the moves and lines. texts() filters the list and dump() renders it as text, and
 * neither they nor segments() change it, so they can be called at any point, even in the middle of
 * a page.
 */
#include "plotting/recording_device.h"

#include <cstdio>
#include <utility>

namespace plotting {

namespace {

// Fields a kind does not use stay zero or empty. Angle, text, colour and corners are not
// parameters here, so the callers that need them set them on the returned record before storing
// it.
Record make(Record::Kind kind, double x = 0, double y = 0, double size = 0, int code = 0) {
  Record r{};
  r.kind = kind;
  r.x = x;
  r.y = y;
  r.size = size;
  r.code = code;
  return r;
}

}  // namespace

void RecordingDevice::begin_page() { records_.push_back(make(Record::Kind::BeginPage)); }

void RecordingDevice::move_to(double x, double y) {
  records_.push_back(make(Record::Kind::Move, x, y));
}

void RecordingDevice::line_to(double x, double y) {
  records_.push_back(make(Record::Kind::Line, x, y));
}

void RecordingDevice::text(double x, double y, double height, double angle,
                           std::string_view text) {
  Record r = make(Record::Kind::Text, x, y, height);
  r.angle = angle;
  // The view is copied into an owned string, so the record stays valid after the caller's
  // characters are gone.
  r.text = std::string(text);
  records_.push_back(std::move(r));
}

double RecordingDevice::text_width(std::string_view text, double height) const {
  // Counts bytes: 5 characters at height 0.2 give 1.0, and a character encoded in two bytes counts
  // twice.
  return static_cast<double>(text.size()) * height;
}

void RecordingDevice::symbol(double x, double y, double height, int code) {
  records_.push_back(make(Record::Kind::Symbol, x, y, height, code));
}

void RecordingDevice::set_pen(int pen) {
  records_.push_back(make(Record::Kind::Pen, 0, 0, 0, pen));
}

void RecordingDevice::set_dash(double length) {
  records_.push_back(make(Record::Kind::Dash, 0, 0, length));
}

void RecordingDevice::set_colour(Colour rgb) {
  Record r = make(Record::Kind::Colour);
  r.colour = rgb;
  records_.push_back(std::move(r));
}

void RecordingDevice::set_line_width(double width) {
  records_.push_back(make(Record::Kind::Width, 0, 0, width));
}

void RecordingDevice::fill_polygon(const std::vector<Point>& corners) {
  Record r = make(Record::Kind::Fill);
  r.corners = corners;
  records_.push_back(std::move(r));
}

void RecordingDevice::symbols(const std::vector<Point>& centres, double height, int code) {
  // Going through symbol() makes a batch leave the same records as single calls would; an empty
  // list leaves none.
  for (const Point& c : centres) symbol(c.x, c.y, height, code);
}

void RecordingDevice::end_page() { records_.push_back(make(Record::Kind::EndPage)); }

void RecordingDevice::close() { records_.push_back(make(Record::Kind::Close)); }

std::vector<Segment> RecordingDevice::segments() const {
  std::vector<Segment> out;
  // The pen starts at (0, 0), and a new page does not reset it: a line that opens a page without a
  // move starts where the last one ended.
  double x = 0, y = 0;
  // Lines recorded before the first BeginPage get page 0.
  int page = 0;
  for (const Record& r : records_) {
    switch (r.kind) {
      case Record::Kind::BeginPage:
        ++page;
        break;
      case Record::Kind::Move:
        x = r.x;
        y = r.y;
        break;
      case Record::Kind::Line:
        out.push_back({x, y, r.x, r.y, page});
        x = r.x;
        y = r.y;
        break;
      default:
        break;
    }
  }
  return out;
}

std::vector<Record> RecordingDevice::texts() const {
  std::vector<Record> out;
  for (const Record& r : records_) {
    if (r.kind == Record::Kind::Text) out.push_back(r);
  }
  return out;
}

std::string RecordingDevice::dump() const {
  std::string out;
  char line[160];
  for (const Record& r : records_) {
    switch (r.kind) {
      case Record::Kind::BeginPage:
        out += "begin page\n";
        // Cases that append to the output themselves use continue; a break would add the buffer
        // left over from an earlier record.
        continue;
      case Record::Kind::Move:
        std::snprintf(line, sizeof line, "move %.4f %.4f\n", r.x, r.y);
        break;
      case Record::Kind::Line:
        std::snprintf(line, sizeof line, "line %.4f %.4f\n", r.x, r.y);
        break;
      case Record::Kind::Text:
        std::snprintf(line, sizeof line, "text %.4f %.4f h=%.4f a=%.2f '", r.x, r.y, r.size,
                      r.angle);
        out += line;
        // Appended directly rather than formatted, so the length of the text is not bound by the
        // buffer.
        out += r.text;
        out += "'\n";
        continue;
      case Record::Kind::Symbol:
        std::snprintf(line, sizeof line, "symbol %.4f %.4f h=%.4f #%d\n", r.x, r.y, r.size,
                      r.code);
        break;
      case Record::Kind::Pen:
        std::snprintf(line, sizeof line, "pen %d\n", r.code);
        break;
      case Record::Kind::Dash:
        std::snprintf(line, sizeof line, "dash %.4f\n", r.size);
        break;
      case Record::Kind::Colour:
        // Padded to six hex digits, so 0x00FF00 keeps its leading zeros as #00FF00.
        std::snprintf(line, sizeof line, "colour #%06X\n", static_cast<unsigned>(r.colour));
        break;
      case Record::Kind::Width:
        std::snprintf(line, sizeof line, "width %.4f\n", r.size);
        break;
      case Record::Kind::Fill:
        out += "fill";
        for (const Point& c : r.corners) {
          std::snprintf(line, sizeof line, " %.4f %.4f", c.x, c.y);
          out += line;
        }
        out += "\n";
        continue;
      case Record::Kind::EndPage:
        out += "end page\n";
        continue;
      case Record::Kind::Close:
        out += "close\n";
        continue;
    }
    out += line;
  }
  return out;
}

}  // namespace plotting
