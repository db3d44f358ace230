#include "textio/render.h"

#include <cstdio>
#include <cstring>

// First cut: standard formatting, to be replaced by the exact digit rules.
namespace textio {
namespace {
void right_justify(const char* text, int w, char* out) {
  int n = static_cast<int>(std::strlen(text));
  if (n > w) {
    std::memset(out, '*', w);
    return;
  }
  std::memset(out, ' ', w - n);
  std::memcpy(out + (w - n), text, n);
}
}  // namespace

void render_fixed(float x, int w, int d, char* out) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(x));
  right_justify(buf, w, out);
}

void render_exponent(float x, int w, int d, char* out) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*E", d, static_cast<double>(x));
  right_justify(buf, w, out);
}

void render_general(float x, int w, int d, char* out) { render_exponent(x, w, d, out); }

void render_free_real(float x, char* out) { render_exponent(x, 16, 8, out); }

void render_integer(std::int32_t v, int w, char* out) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", v);
  right_justify(buf, w, out);
}
}  // namespace textio
