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

// --resume --list: the kept games on standard output, the last written first. The exit status.
int listKeptGames();

}  // namespace gx
