// A run without a window: the script's input, the virtual clock, PNG and WAV files. Both programs
// run it (gambolix-window too, so that what SDL costs a headless run can be measured).
#pragma once

#include <string>

#include "host/options/options.h"
#include "host/replay/replayer.h"
#include "machine/files.h"
#include "machine/screen.h"
#include "program.h"

namespace gx {

// Returns the exit status.
int runHeadless(const Options& options, Files files);

// The run's status once the screen is written to --shot's `path`, when one is given: a shot that
// cannot be written is said and fails a run that went well.
int withShot(const Screen& screen, const std::string& path, int status);

// --resume --list: the kept games on standard output, the last written first. The exit status.
int listKeptGames();

}  // namespace gx
