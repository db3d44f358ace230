// GDAL's errors go to its handler, which prints them; geoscreen tells them
// once, in its own words, so they are kept quiet while an object of this
// class lives.
#pragma once

#include <cpl_error.h>

namespace geoscreen {

class QuietGdalErrors {
 public:
  QuietGdalErrors() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
  }
  ~QuietGdalErrors() { CPLPopErrorHandler(); }
  QuietGdalErrors(const QuietGdalErrors&) = delete;
  QuietGdalErrors& operator=(const QuietGdalErrors&) = delete;
};

}  // namespace geoscreen
