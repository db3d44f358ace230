// The screen and the speaker. On a terminal: cls clears the screen and homes
// the cursor, beepit rings the bell. When standard output is not a terminal
// (a script, a pipe, a file) both write nothing, so transcripts stay clean.
// Both go through the console unit's output, so they keep their place
// among the records already written.
#pragma once

namespace textio {

void cls();
void beepit();

}  // namespace textio
