// A run without a window: the script's input, the virtual clock, PNG and WAV files. Both programs
// run it (gambolix-window too, so that what SDL costs a headless run can be measured).
#pragma once

#include "host/options/options.h"
#include "host/replay/replayer.h"
#include "machine/files.h"
#include "program.h"

namespace gx {

// Returns the exit status.
int runHeadless(const Options& options, Files files);

// What runGames is told for a replayer that undo, redo and resume go through.
GameHooks replayerHooks(Replayer& replayer);

}  // namespace gx
