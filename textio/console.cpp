#include "textio/console.h"

#include <unistd.h>

#include "textio/units.h"

namespace textio {
namespace {

// Into the console's buffered output, behind the records already written.
void to_terminal(std::string_view bytes) {
  if (isatty(STDOUT_FILENO) == 1) unit_table().standard_output().write(bytes);
}

}  // namespace

// Home the cursor, then clear the whole screen.
void cls() { to_terminal("\x1b[H\x1b[2J"); }

// The terminal's bell stands for the speaker's tone.
void beepit() { to_terminal("\a"); }

}  // namespace textio
