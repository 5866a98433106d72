// A run in a room shared with players elsewhere (--new-room, --join, --watch), in the window or
// headless: the program fed by the room's stream alone (host/net/room_host.h), the participant's
// own input sent to the room, from the window or a script played in real time.
#pragma once

#include "host/options/options.h"
#include "machine/files.h"

namespace gx {

// Returns the exit status.
int runRoom(const Options& options, Files files);

}  // namespace gx
