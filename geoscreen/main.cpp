// geoscreen: screens a whole survey table in one command.
#include <malloc.h>
#include <zlib.h>

#include "geoscreen/command.h"

int main(int argc, char** argv) {
  // Few heaps for all the threads: the workers' columns each leave results
  // among the working storage they free, and on a heap per thread those
  // holes are kept apart, so the peak memory grew with the threads (by
  // half at 10^6 x 20 on 15 threads); on four it is within a tenth of one
  // heap's. One heap alone has the workers drawing pages, which make many
  // small allocations, queue for its lock: a run with the PDF pages took a
  // fifth longer at 10^5 x 20 (0.41 s against 0.34 s).
  mallopt(M_ARENA_MAX, 4);
  return geoscreen::geoscreen_main(argc, argv);
}

// cairo compresses every stream of a PDF at zlib's default level and has
// no setting for it; at that level deflate took half the time of the
// pages. This program's own deflateInit_ stands in for zlib's (the dynamic
// linker finds the program's first, also for the libraries' calls) and
// takes the default to level 1: the PDFs deflate about three times as fast
// and come out about a quarter larger. A level asked for by name is kept,
// and the program alone is changed: the interactive programs' files keep
// their bytes.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int stream_size) {
  constexpr int memory_level = 8;  // zlib's own for deflateInit
  return deflateInit2_(stream, level == Z_DEFAULT_COMPRESSION ? 1 : level, Z_DEFLATED, MAX_WBITS, memory_level,
                       Z_DEFAULT_STRATEGY, version, stream_size);
}
