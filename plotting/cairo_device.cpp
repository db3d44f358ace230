#include "plotting/cairo_device.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <ctime>
#include <string_view>
#include <vector>

namespace plotting {

namespace {

constexpr double points_per_inch = 72.0;
constexpr const char* font_family = "DejaVu Sans";
// Used when SOURCE_DATE_EPOCH does not say otherwise, so that the same run
// always gives the same bytes.
constexpr const char* fixed_creation_date = "2000-01-01T00:00:00Z";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The file name split at the dot of its extension ("" when there is none).
struct PathParts {
  std::string stem, extension;
};
PathParts split_extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {path, ""};
  return {path.substr(0, dot), path.substr(dot)};
}

std::string creation_date() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr || *epoch == '\0') return fixed_creation_date;
  char* end = nullptr;
  const long long seconds = std::strtoll(epoch, &end, 10);
  if (*end != '\0') return fixed_creation_date;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (gmtime_r(&t, &utc) == nullptr) return fixed_creation_date;
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

// A PDF written through `write`, dated by creation_date().
cairo_surface_t* pdf_surface(cairo_write_func_t write, void* closure, PageSize size) {
  cairo_surface_t* pdf =
      cairo_pdf_surface_create_for_stream(write, closure, size.width * points_per_inch, size.height * points_per_inch);
  if (cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS)
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATE_DATE, creation_date().c_str());
  return pdf;
}

// The font's file and face, as fontconfig finds the family for cairo.
struct FontFile {
  std::string path;
  int index = 0;
};

FontFile find_font_file() {
  FontFile file;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font_family));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_MEDIUM);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file.path = reinterpret_cast<char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &file.index);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

// A FreeType face of its own and the library it was opened with, closed
// when cairo lets go of the font face made from it.
struct OwnFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  static void close(void* data) {
    auto* own = static_cast<OwnFace*>(data);
    if (own->face != nullptr) FT_Done_Face(own->face);
    FT_Done_FreeType(own->library);
    delete own;
  }
};
const cairo_user_data_key_t own_face_key{};

// A font face of the file fontconfig finds for the family, opened with
// FreeType apart from every other: cairo shares the face of a file between
// all who name it, and locks it for every character drawn or measured, so
// that devices drawing on several threads at once would wait on each other.
// Cairo's face for the family when the file cannot be opened.
cairo_font_face_t* font_face_apart() {
  static const FontFile file = find_font_file();
  auto* own = new OwnFace;
  if (!file.path.empty() && FT_Init_FreeType(&own->library) == 0 &&
      FT_New_Face(own->library, file.path.c_str(), file.index, &own->face) == 0) {
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(own->face, 0);
    if (cairo_font_face_set_user_data(face, &own_face_key, own, OwnFace::close) == CAIRO_STATUS_SUCCESS) return face;
    cairo_font_face_destroy(face);
  }
  if (own->library != nullptr) {
    OwnFace::close(own);
  } else {
    delete own;
  }
  return cairo_toy_font_face_create(font_family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

void use_font(cairo_t* cr, cairo_font_face_t* face) {
  cairo_set_font_face(cr, face);
  // Unhinted metrics: a text's width is the same at every size and on every
  // surface, so layout worked out by measuring holds on the page.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// Pen 2 is a strong blue, plain to tell from black on paper and on screen.
void use_pen_colour(cairo_t* cr, int pen) {
  if (pen == 2) {
    cairo_set_source_rgb(cr, 0.0, 0.2, 0.85);
  } else {
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  }
}

void use_rgb(cairo_t* cr, Colour rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// Adds marker `code` of size `height` centred on (x, y) to the path.
void add_marker(cairo_t* cr, double x, double y, double height, int code) {
  const double r = height / 2;
  switch (code) {
    case 0:  // square
      cairo_rectangle(cr, x - r, y - r, height, height);
      break;
    case 1:  // circle
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, r, 0, 2 * M_PI);
      break;
    case 2:  // triangle
      cairo_move_to(cr, x - r, y - r);
      cairo_line_to(cr, x + r, y - r);
      cairo_line_to(cr, x, y + r);
      cairo_close_path(cr);
      break;
    case 4:  // cross
      cairo_move_to(cr, x - r, y - r);
      cairo_line_to(cr, x + r, y + r);
      cairo_move_to(cr, x - r, y + r);
      cairo_line_to(cr, x + r, y - r);
      break;
    default:  // plus sign
      cairo_move_to(cr, x - r, y);
      cairo_line_to(cr, x + r, y);
      cairo_move_to(cr, x, y - r);
      cairo_line_to(cr, x, y + r);
      break;
  }
}

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// cairo names an SVG document's surfaces and images by a number counted
// over the whole process, so the same page drawn after other pages, or
// beside them on another thread, would come out with other names. They are
// numbered again in the order they first appear in the document, so that a
// page's bytes are its own. A name is an id's value or a reference to it:
// "surface12" or "image12" right after a quote or a '#'.
std::string own_numbers(const std::string& svg) {
  std::string out;
  out.reserve(svg.size());
  std::vector<std::pair<std::string_view, int>> seen;  // cairo's number, the document's
  std::size_t done = 0;
  for (std::size_t at = 0; at < svg.size(); ++at) {
    if (svg[at] != '"' && svg[at] != '#') continue;
    std::size_t digits = at + 1;
    for (const std::string_view kind : {std::string_view("surface"), std::string_view("image")})
      if (svg.compare(at + 1, kind.size(), kind) == 0) digits = at + 1 + kind.size();
    if (digits == at + 1) continue;
    std::size_t end = digits;
    while (end < svg.size() && svg[end] >= '0' && svg[end] <= '9') ++end;
    if (end == digits) continue;
    const std::string_view number(svg.data() + digits, end - digits);
    auto found = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == number; });
    if (found == seen.end()) found = seen.insert(seen.end(), {number, static_cast<int>(seen.size()) + 1});
    out.append(svg, done, digits - done);
    out += std::to_string(found->second);
    done = end;
    at = end - 1;
  }
  out.append(svg, done, std::string::npos);
  return out;
}

// While any device is alive, on any thread, cairo's font caches and the
// font configuration stay; the last one gone lets them go, so that they do
// not outlive every owner and read as leaks to a leak checker at the
// program's end. A device holds its place from before its first cairo call
// to after its last, and the count and the letting go share one lock, so a
// device being made on one thread never meets the caches torn down by the
// last one ending on another.
//
// The devices of a thread share a font face that is the thread's alone
// (font_face_apart): threads drawing at once do not wait on each other's
// text, and a run holds a face per thread, not one per device made.
class LiveDevice {
 public:
  LiveDevice() {
    const std::lock_guard hold(lock());
    ++count();
  }
  ~LiveDevice() {
    const std::lock_guard hold(lock());
    if (--count() == 0) {
      for (const auto& [thread, face] : faces()) cairo_font_face_destroy(face);
      faces().clear();
      cairo_debug_reset_static_data();
      FcFini();
    }
  }
  LiveDevice(const LiveDevice&) = delete;
  LiveDevice& operator=(const LiveDevice&) = delete;

  // The calling thread's font face, a reference for the device to let go.
  cairo_font_face_t* font() const {
    const std::lock_guard hold(lock());
    cairo_font_face_t*& face = faces()[std::this_thread::get_id()];
    if (face == nullptr) face = font_face_apart();
    return cairo_font_face_reference(face);
  }

 private:
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static int& count() {
    static int n = 0;
    return n;
  }
  static std::map<std::thread::id, cairo_font_face_t*>& faces() {
    static std::map<std::thread::id, cairo_font_face_t*> by_thread;
    return by_thread;
  }
};

// Widths are measured at this size and scaled: big enough for exact advances.
constexpr double measuring_size = 1000.0;

// A file that cairo writes through us, so that a failure can be told with
// the system's own reason ("Permission denied", "No space left on device").
class OutputFile {
 public:
  // A new file only, when asked: then nothing already at the name (a file,
  // a link planted there) is written through.
  OutputFile(std::string path, bool new_only) : path_(std::move(path)) {
    if (!new_only) {
      file_ = std::fopen(path_.c_str(), "wb");
    } else if (const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
               fd >= 0) {
      file_ = fdopen(fd, "wb");
      if (file_ == nullptr) close(fd);
    }
    if (file_ == nullptr) fail();
  }
  ~OutputFile() { finish(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<OutputFile*>(closure);
    if (out->file_ == nullptr) return CAIRO_STATUS_WRITE_ERROR;
    if (std::fwrite(data, 1, length, out->file_) != length) {
      out->fail();
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }
  // Closes the file; a failure to flush it counts as a write failure.
  void finish() {
    if (file_ != nullptr && std::fclose(file_) != 0) fail();
    file_ = nullptr;
  }
  // Empty while all is well, else "PATH: reason".
  const std::string& error() const { return error_; }

 private:
  void fail() {
    if (error_.empty()) error_ = path_ + ": " + std::strerror(errno);
  }
  std::string path_;
  std::FILE* file_ = nullptr;
  std::string error_;
};

// A page image as an 8-bit RGB PNG, written with libpng at the usual
// deflate level but one row filter, "up", where cairo's own writer tries
// every filter on every row: on a page of white ground and straight lines
// the files come out as small, in about half the time.
constexpr int png_compression_level = 6;

void write_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<OutputFile*>(png_get_io_ptr(png));
  if (OutputFile::write(out, data, static_cast<unsigned int>(length)) != CAIRO_STATUS_SUCCESS)
    png_error(png, "write failed");
}

cairo_status_t write_png(cairo_surface_t* surface, void* out, png_rw_ptr write) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return CAIRO_STATUS_NO_MEMORY;
  }
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  // libpng reports a failure by a jump back here; nothing between holds a
  // destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return CAIRO_STATUS_WRITE_ERROR;
  }
  png_set_write_fn(png, out, write, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, png_compression_level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Cairo's RGB24 pixels are 32-bit words, 0x00RRGGBB in native order.
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

struct CairoDevice::State {
  LiveDevice live;  // first made, last gone
  Format format = Format::Memory;
  PageSize size = pen_library_page;
  int dots_per_inch = image_dots_per_inch;
  bool quick_png = false;
  bool new_files_only = false;
  bool page_own_ids = false;
  PathParts name;
  cairo_surface_t* surface = nullptr;  // the PDF, or the current page's surface
  cairo_t* cr = nullptr;
  cairo_surface_t* measuring_surface = nullptr;
  cairo_t* measuring = nullptr;
  cairo_font_face_t* font = nullptr;  // its thread's (LiveDevice::font)
  double capital_height = 0.73;  // of the font at size 1
  int page = 0;
  int first_page_number = 1;
  bool page_open = false;
  bool closed = false;
  int pen = 1;
  bool own_colour = false;  // set_colour's colour rather than the pen's
  Colour colour = 0;
  double line_width = 0.01;  // inches
  double dash = 0;
  bool path_open = false;
  double pen_x = 0, pen_y = 0;
  std::vector<cairo_surface_t*> kept;  // memory pages
  std::vector<std::string> kept_svg;   // SVG memory pages
  std::string pdf;                     // the PDF in memory
  std::string svg_page;                // an SVG file's page, until it ends
  std::unique_ptr<OutputFile> file;    // the PDF, or the current page's file
  std::string error;

  void use_colour() const {
    if (own_colour) {
      use_rgb(cr, colour);
    } else {
      use_pen_colour(cr, pen);
    }
  }
  std::string page_file_name() const {
    return name.stem + "-" + std::to_string(page - 1 + first_page_number) + name.extension;
  }
  // Keeps the first failure, preferring the system's reason to cairo's.
  void note(cairo_status_t status, const std::string& what) {
    if (!error.empty()) return;
    if (file && !file->error().empty()) {
      error = file->error();
    } else if (status != CAIRO_STATUS_SUCCESS) {
      error = what + ": " + cairo_status_to_string(status);
    }
  }
  // Finishes the surface and its file, keeping any failure.
  void finish_file(const std::string& what) {
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    surface = nullptr;
    file->finish();
    note(status, what);
    file.reset();
  }
};

CairoDevice::CairoDevice(std::unique_ptr<State> state) : state_(std::move(state)) {
  State& s = *state_;
  s.measuring_surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  s.measuring = cairo_create(s.measuring_surface);
  s.font = s.live.font();
  use_font(s.measuring, s.font);
  cairo_set_font_size(s.measuring, measuring_size);
  cairo_text_extents_t extents;
  cairo_text_extents(s.measuring, "H", &extents);
  if (extents.height > 0) s.capital_height = extents.height / measuring_size;
}

CairoDevice::~CairoDevice() {
  close();
  State& s = *state_;
  for (cairo_surface_t* page : s.kept) cairo_surface_destroy(page);
  cairo_destroy(s.measuring);
  cairo_surface_destroy(s.measuring_surface);
  cairo_font_face_destroy(s.font);
}

std::unique_ptr<CairoDevice> CairoDevice::open(const std::string& path, std::string& error,
                                               const Options& options) {
  auto state = std::make_unique<State>();
  state->size = options.page;
  state->dots_per_inch = options.dots_per_inch;
  state->quick_png = options.quick_png;
  state->new_files_only = options.new_files_only;
  state->first_page_number = options.first_page_number;
  state->page_own_ids = options.page_own_ids;
  state->name = split_extension(path);
  const std::string extension = lower(state->name.extension);
  state->format = extension == ".png"   ? Format::Png
                  : extension == ".svg" ? Format::Svg
                                        : Format::Pdf;
  if (state->format == Format::Pdf) {
    state->file = std::make_unique<OutputFile>(path, state->new_files_only);
    if (!state->file->error().empty()) {
      error = state->file->error();
      return nullptr;
    }
    cairo_surface_t* pdf = pdf_surface(OutputFile::write, state->file.get(), state->size);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
      error = path + ": " + cairo_status_to_string(cairo_surface_status(pdf));
      cairo_surface_destroy(pdf);
      return nullptr;
    }
    state->surface = pdf;
  }
  return std::unique_ptr<CairoDevice>(new CairoDevice(std::move(state)));
}

// A device that keeps its pages in memory, in the format given.
std::unique_ptr<CairoDevice::State> CairoDevice::memory_state(const Options& options, Format format) {
  auto state = std::make_unique<State>();
  state->format = format;
  state->size = options.page;
  state->dots_per_inch = options.dots_per_inch;  // of a large marker layer's picture
  return state;
}

std::unique_ptr<CairoDevice> CairoDevice::in_memory(const Options& options) {
  return std::unique_ptr<CairoDevice>(new CairoDevice(memory_state(options, Format::Memory)));
}

std::unique_ptr<CairoDevice> CairoDevice::pdf_in_memory(const Options& options) {
  auto state = memory_state(options, Format::PdfMemory);
  state->surface = pdf_surface(append_to_string, &state->pdf, state->size);
  state->note(cairo_surface_status(state->surface), "PDF");
  return std::unique_ptr<CairoDevice>(new CairoDevice(std::move(state)));
}

std::unique_ptr<CairoDevice> CairoDevice::svg_in_memory(const Options& options) {
  return std::unique_ptr<CairoDevice>(new CairoDevice(memory_state(options, Format::SvgMemory)));
}

void CairoDevice::begin_page() {
  State& s = *state_;
  if (s.closed || s.page_open) return;
  s.page_open = true;
  ++s.page;
  double scale = points_per_inch;
  switch (s.format) {
    case Format::Pdf:
    case Format::PdfMemory:
      break;
    case Format::Svg:
      s.file = std::make_unique<OutputFile>(s.page_file_name(), s.new_files_only);
      s.svg_page.clear();
      s.surface = cairo_svg_surface_create_for_stream(append_to_string, &s.svg_page,
                                                      s.size.width * points_per_inch,
                                                      s.size.height * points_per_inch);
      s.note(cairo_surface_status(s.surface), s.page_file_name());
      break;
    case Format::SvgMemory:
      s.kept_svg.emplace_back();
      s.surface = cairo_svg_surface_create_for_stream(append_to_string, &s.kept_svg.back(),
                                                      s.size.width * points_per_inch,
                                                      s.size.height * points_per_inch);
      break;
    case Format::Png:
    case Format::Memory:
      scale = s.dots_per_inch;
      s.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                             static_cast<int>(std::lround(s.size.width * scale)),
                                             static_cast<int>(std::lround(s.size.height * scale)));
      break;
  }
  s.cr = cairo_create(s.surface);
  if (s.format == Format::Png || s.format == Format::Memory) {
    cairo_set_source_rgb(s.cr, 1, 1, 1);
    cairo_paint(s.cr);
  }
  // Inches with y up, as the library thinks of the page.
  cairo_translate(s.cr, 0, s.size.height * scale);
  cairo_scale(s.cr, scale, -scale);
  cairo_set_line_width(s.cr, s.line_width);
  cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(s.cr, CAIRO_LINE_JOIN_ROUND);
  use_font(s.cr, s.font);
  s.path_open = false;
}

void CairoDevice::stroke_path() {
  State& s = *state_;
  if (!s.path_open) return;
  s.use_colour();
  if (s.dash > 0) {
    cairo_set_dash(s.cr, &s.dash, 1, 0);
  } else {
    cairo_set_dash(s.cr, nullptr, 0, 0);
  }
  cairo_stroke(s.cr);
  s.path_open = false;
}

void CairoDevice::move_to(double x, double y) {
  State& s = *state_;
  stroke_path();
  s.pen_x = x;
  s.pen_y = y;
}

void CairoDevice::line_to(double x, double y) {
  State& s = *state_;
  if (s.cr == nullptr) return;
  if (!s.path_open) {
    cairo_move_to(s.cr, s.pen_x, s.pen_y);
    s.path_open = true;
  }
  cairo_line_to(s.cr, x, y);
  s.pen_x = x;
  s.pen_y = y;
}

void CairoDevice::text(double x, double y, double height, double angle, std::string_view text) {
  State& s = *state_;
  if (s.cr == nullptr) return;
  stroke_path();
  const std::string copy(text);  // cairo wants it terminated
  cairo_save(s.cr);
  s.use_colour();
  cairo_translate(s.cr, x, y);
  cairo_rotate(s.cr, angle * M_PI / 180.0);
  cairo_scale(s.cr, 1, -1);  // glyphs are drawn with y down
  cairo_set_font_size(s.cr, height / s.capital_height);
  cairo_move_to(s.cr, 0, 0);
  cairo_show_text(s.cr, copy.c_str());
  cairo_new_path(s.cr);
  cairo_restore(s.cr);
}

double CairoDevice::text_width(std::string_view text, double height) const {
  const State& s = *state_;
  const std::string copy(text);
  cairo_text_extents_t extents;
  cairo_text_extents(s.measuring, copy.c_str(), &extents);
  return extents.x_advance / measuring_size * (height / s.capital_height);
}

void CairoDevice::symbol(double x, double y, double height, int code) {
  State& s = *state_;
  if (s.cr == nullptr) return;
  stroke_path();
  add_marker(s.cr, x, y, height, code);
  stroke_solid();
}

void CairoDevice::symbols(const std::vector<Point>& centres, double height, int code) {
  State& s = *state_;
  if (s.cr == nullptr || centres.empty()) return;
  stroke_path();
  for (const Point& c : centres) add_marker(s.cr, c.x, c.y, height, code);
  stroke_solid();
}

namespace {

// One marker drawn on a small image of its own, centred on its middle pixel.
cairo_surface_t* marker_sprite(const MarkerGroup& group, double dpi, cairo_format_t format, int& half) {
  half = static_cast<int>(std::ceil((group.size / 2 + group.line_width) * dpi)) + 1;
  const int side = 2 * half + 1;
  cairo_surface_t* sprite = cairo_image_surface_create(format, side, side);
  cairo_t* cr = cairo_create(sprite);
  cairo_translate(cr, half + 0.5, half + 0.5);
  cairo_scale(cr, dpi, -dpi);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, group.line_width);
  use_rgb(cr, group.colour);
  add_marker(cr, 0, 0, group.size, group.code);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(sprite);
  return sprite;
}

// Calls blend(sprite_offset, image_offset) for each pixel of a sprite of
// 2 half + 1 pixels a side laid with its middle at pixel (x, y) of an image,
// those that fall outside the image left out; offsets are in pixels of
// `per_pixel` bytes.
template <typename Blend>
void over_sprite(cairo_surface_t* image, cairo_surface_t* sprite, int per_pixel, int half, int x, int y,
                 Blend blend) {
  const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  const int image_stride = cairo_image_surface_get_stride(image) / per_pixel;
  const int sprite_stride = cairo_image_surface_get_stride(sprite) / per_pixel;
  const int side = 2 * half + 1;
  for (int row = 0; row < side; ++row) {
    const int ty = y - half + row;
    if (ty < 0 || ty >= height) continue;
    for (int column = 0; column < side; ++column) {
      const int tx = x - half + column;
      if (tx < 0 || tx >= width) continue;
      blend(row * sprite_stride + column, ty * image_stride + tx);
    }
  }
}

// The sprite laid over the image with its middle at pixel (x, y): the
// premultiplied "over" of each pixel, cut to the image.
void stamp(cairo_surface_t* image, cairo_surface_t* sprite, int half, int x, int y) {
  auto* to = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image));
  const auto* from = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(sprite));
  over_sprite(image, sprite, 4, half, x, y, [&](int from_at, int to_at) {
    const std::uint32_t source = from[from_at];
    const std::uint32_t alpha = source >> 24;
    if (alpha == 0) return;
    std::uint32_t& target = to[to_at];
    if (alpha == 255 || target == 0) {
      target = source;
      return;
    }
    std::uint32_t blended = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const std::uint32_t s = (source >> shift) & 0xFF, d = (target >> shift) & 0xFF;
      blended |= std::min<std::uint32_t>(255, s + (d * (255 - alpha) + 127) / 255) << shift;
    }
    target = blended;
  });
}

// The same with one coverage byte a pixel (A8 sprite and mask).
void stamp_coverage(cairo_surface_t* mask, cairo_surface_t* sprite, int half, int x, int y) {
  unsigned char* to = cairo_image_surface_get_data(mask);
  const unsigned char* from = cairo_image_surface_get_data(sprite);
  over_sprite(mask, sprite, 1, half, x, y, [&](int from_at, int to_at) {
    const unsigned s = from[from_at];
    unsigned char& d = to[to_at];
    d = static_cast<unsigned char>(std::min(255u, s + (d * (255 - s) + 127) / 255));
  });
}

// On a page of vectors: for each colour, in the order the groups first
// use it, its markers' coverage on a mask (y down, pixel (0, 0) at (x0,
// y1)), the colour painted through it where the markers are. One byte a
// pixel per colour, not four for one picture: the page's compression is
// most of the time a large layer takes.
void draw_marker_masks(cairo_t* cr, const std::vector<MarkerGroup>& groups, double dpi, double page_height,
                       double x0, double y0, double x1, double y1) {
  const int width = static_cast<int>(std::ceil((x1 - x0) * dpi)) + 1;
  const int height = static_cast<int>(std::ceil((y1 - y0) * dpi)) + 1;
  std::vector<Colour> colours;
  for (const MarkerGroup& g : groups)
    if (!g.centres.empty() && std::find(colours.begin(), colours.end(), g.colour) == colours.end())
      colours.push_back(g.colour);
  for (const Colour colour : colours) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_surface_flush(mask);
    for (const MarkerGroup& g : groups) {
      if (g.colour != colour || g.centres.empty()) continue;
      int half = 0;
      cairo_surface_t* sprite = marker_sprite(g, dpi, CAIRO_FORMAT_A8, half);
      for (const Point& c : g.centres)
        stamp_coverage(mask, sprite, half, static_cast<int>(std::floor((c.x - x0) * dpi)),
                       static_cast<int>(std::floor((y1 - c.y) * dpi)));
      cairo_surface_destroy(sprite);
    }
    cairo_surface_mark_dirty(mask);
    // The mask placed by its pattern's matrix from the page's own points
    // (y down) to its pixels, under no other transformation: cairo's SVG
    // surface leaves the transformation out of a mask's placement.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    const double pixels_per_point = dpi / points_per_inch;
    cairo_matrix_t to_pixels;
    cairo_matrix_init(&to_pixels, pixels_per_point, 0, 0, pixels_per_point, -x0 * dpi, (y1 - page_height) * dpi);
    cairo_pattern_set_matrix(pattern, &to_pixels);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    use_rgb(cr, colour);
    cairo_mask(cr, pattern);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(mask);
  }
}

}  // namespace

void CairoDevice::marker_layer(const std::vector<MarkerGroup>& groups) {
  State& s = *state_;
  std::size_t count = 0;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const MarkerGroup& g : groups) {
    count += g.centres.size();
    for (const Point& c : g.centres) {
      const double reach = g.size / 2 + g.line_width;
      x0 = std::min(x0, c.x - reach), x1 = std::max(x1, c.x + reach);
      y0 = std::min(y0, c.y - reach), y1 = std::max(y1, c.y + reach);
    }
  }
  if (s.cr == nullptr || count <= raster_markers) {
    Device::marker_layer(groups);
    return;
  }
  stroke_path();
  const double dpi = s.dots_per_inch;
  // Each kind of marker drawn once, on a sprite, and stamped at every
  // centre: cairo strokes 20,000 small outlines ten times slower. A page
  // of pixels takes the stamps itself.
  if (s.format == Format::Png || s.format == Format::Memory) {
    cairo_surface_flush(s.surface);
    for (const MarkerGroup& g : groups) {
      if (g.centres.empty()) continue;
      int half = 0;
      cairo_surface_t* sprite = marker_sprite(g, dpi, CAIRO_FORMAT_ARGB32, half);
      for (const Point& c : g.centres)
        stamp(s.surface, sprite, half, static_cast<int>(std::floor(c.x * dpi)),
              static_cast<int>(std::floor((s.size.height - c.y) * dpi)));
      cairo_surface_destroy(sprite);
    }
    cairo_surface_mark_dirty(s.surface);
  } else {
    draw_marker_masks(s.cr, groups, dpi, s.size.height, x0, y0, x1, y1);
  }
  if (!groups.empty()) {
    set_colour(groups.back().colour);
    set_line_width(groups.back().line_width);
  }
}

// Markers are always solid, whatever the lines around them.
void CairoDevice::stroke_solid() {
  State& s = *state_;
  const double dash = s.dash;
  s.dash = 0;
  s.path_open = true;
  stroke_path();
  s.dash = dash;
}

void CairoDevice::fill_polygon(const std::vector<Point>& corners) {
  State& s = *state_;
  if (s.cr == nullptr || corners.size() < 3) return;
  stroke_path();
  cairo_move_to(s.cr, corners[0].x, corners[0].y);
  for (std::size_t i = 1; i < corners.size(); ++i) cairo_line_to(s.cr, corners[i].x, corners[i].y);
  cairo_close_path(s.cr);
  s.use_colour();
  cairo_fill(s.cr);
}

void CairoDevice::set_pen(int pen) {
  stroke_path();
  state_->pen = pen;
  state_->own_colour = false;
}

void CairoDevice::set_colour(Colour rgb) {
  stroke_path();
  state_->own_colour = true;
  state_->colour = rgb;
}

void CairoDevice::set_line_width(double width) {
  State& s = *state_;
  stroke_path();
  s.line_width = width;
  if (s.cr != nullptr) cairo_set_line_width(s.cr, width);
}

void CairoDevice::set_dash(double length) {
  stroke_path();
  state_->dash = length;
}

void CairoDevice::end_page() {
  State& s = *state_;
  if (!s.page_open) return;
  stroke_path();
  s.page_open = false;
  switch (s.format) {
    case Format::Pdf:
    case Format::PdfMemory:
      cairo_show_page(s.cr);
      break;
    case Format::Svg: {
      cairo_surface_finish(s.surface);
      const cairo_status_t status = cairo_surface_status(s.surface);
      cairo_surface_destroy(s.surface);
      s.surface = nullptr;
      const std::string page = s.page_own_ids ? own_numbers(s.svg_page) : std::move(s.svg_page);
      std::string().swap(s.svg_page);
      if (status == CAIRO_STATUS_SUCCESS)
        OutputFile::write(s.file.get(), reinterpret_cast<const unsigned char*>(page.data()),
                          static_cast<unsigned int>(page.size()));
      s.file->finish();
      s.note(status, s.page_file_name());
      s.file.reset();
      break;
    }
    case Format::SvgMemory:
      cairo_surface_finish(s.surface);
      s.note(cairo_surface_status(s.surface), "SVG page " + std::to_string(s.page));
      cairo_surface_destroy(s.surface);
      s.surface = nullptr;
      s.kept_svg.back() = own_numbers(s.kept_svg.back());
      break;
    case Format::Png: {
      s.file = std::make_unique<OutputFile>(s.page_file_name(), s.new_files_only);
      const cairo_status_t status =
          s.quick_png ? write_png(s.surface, s.file.get(), write_png_bytes)
                      : cairo_surface_write_to_png_stream(s.surface, OutputFile::write, s.file.get());
      cairo_surface_destroy(s.surface);
      s.surface = nullptr;
      s.file->finish();
      s.note(status, s.page_file_name());
      s.file.reset();
      break;
    }
    case Format::Memory:
      cairo_surface_flush(s.surface);
      s.kept.push_back(s.surface);
      s.surface = nullptr;
      break;
  }
  cairo_destroy(s.cr);
  s.cr = nullptr;
}

void CairoDevice::close() {
  State& s = *state_;
  if (s.closed) return;
  end_page();
  s.closed = true;
  if (s.format == Format::Pdf && s.surface != nullptr) s.finish_file(s.name.stem + s.name.extension);
  if (s.format == Format::PdfMemory && s.surface != nullptr) {
    cairo_surface_finish(s.surface);
    s.note(cairo_surface_status(s.surface), "PDF");
    cairo_surface_destroy(s.surface);
    s.surface = nullptr;
  }
}

std::string CairoDevice::error() const { return state_->error; }

int CairoDevice::pages_kept() const {
  return static_cast<int>(state_->format == Format::SvgMemory ? state_->kept_svg.size()
                                                              : state_->kept.size());
}

const std::string& CairoDevice::page_svg(int page) const {
  return state_->kept_svg.at(static_cast<std::size_t>(page - 1));
}

const std::string& CairoDevice::pdf_bytes() const { return state_->pdf; }

std::uint32_t CairoDevice::pixel(int page, int column, int row) const {
  cairo_surface_t* image = state_->kept.at(static_cast<std::size_t>(page - 1));
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  if (column < 0 || row < 0 || column >= width || row >= height) return 0xFFFFFF;
  const unsigned char* data = cairo_image_surface_get_data(image);
  std::uint32_t value;
  std::memcpy(&value, data + row * cairo_image_surface_get_stride(image) + column * 4, 4);
  return value & 0xFFFFFF;
}

std::string CairoDevice::page_png(int page) const {
  struct Bytes {
    std::string text;
    static void write(png_structp png, png_bytep data, png_size_t length) {
      static_cast<Bytes*>(png_get_io_ptr(png))->text.append(reinterpret_cast<const char*>(data), length);
    }
  } bytes;
  write_png(state_->kept.at(static_cast<std::size_t>(page - 1)), &bytes, Bytes::write);
  return std::move(bytes.text);
}

std::string plot_file_path() {
  const char* path = std::getenv("PRN");
  return path != nullptr && *path != '\0' ? path : "PRN.PDF";
}

}  // namespace plotting
