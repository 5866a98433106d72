// The gamepads SDL opens, by its instance ids, which are the ids the input router knows them by.
//
// Touches: the gamepads SDL opened.
#pragma once

#include <SDL.h>

#include <ostream>
#include <string>
#include <vector>

namespace gx {

// Adds SDL's game controller mapping lines from a file (gamecontrollerdb.txt in the configuration
// folder), so that a pad SDL does not know plays as one it does: each line a mapping as SDL writes
// them, blank lines and those starting with # skipped, those for another platform passed over.
// A line SDL refuses is said on `err` with its number and SDL's reason; a missing file says
// nothing. To be called before SDL's game controller interface starts, so that a pad plugged in
// already is announced with its mapping. Returns how many lines were taken.
int addPadMappings(const std::string& path, std::ostream& err);

class SdlPads {
  public:
    SdlPads() = default;
    ~SdlPads();
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;

    // Opens the pad SDL announced at `deviceIndex`; its instance id, or -1 when it cannot be
    // opened or is open already (the added event came twice).
    int open(int deviceIndex);
    // Closes a pad unplugged; whether it was open.
    bool close(int instanceId);
    bool anyOpen() const { return !controllers_.empty(); }

  private:
    struct Controller {
        SDL_GameController* controller = nullptr;
        int id = -1;
    };
    std::vector<Controller> controllers_;
};

}  // namespace gx
