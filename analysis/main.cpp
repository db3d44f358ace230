#include "analysis/driver.h"
#include "textio/records.h"

int main() {
  // All storage of the run is static and owned here; the stages get it by
  // reference.
  static analysis::Storage storage;
  analysis::run_analysis(storage);
  textio::end_program();
}
