#include "preview.h"

#include <sstream>

#include "data_set.h"
#include "game/shell/game.h"
#include "machine/errors.h"
#include "machine/pc.h"
#include "picture_io.h"

namespace gx::pic {
namespace {

// A host that never waits and takes in nothing: it ends the run, as a host does when the player
// leaves, at its kStartScreenPolls-th poll.
class StartScreenPacer : public Pacer {
  public:
    void poll() override {
        if (++polls_ >= kStartScreenPolls) throw QuitRequest{0};
    }
    void animationFrame() override {}

  private:
    int polls_ = 0;
};

}  // namespace

RgbImage renderStartScreen(Files files) {
    const std::vector<std::string> problems = checkGameData(files);
    if (!problems.empty()) throw ToolError(problems.front());

    std::ostringstream console;  // the mouse message, which the screen never shows
    Pc pc(std::move(files), {.console = &console});
    StartScreenPacer pacer;
    pc.attach(pacer);
    Game game(pc.machine());
    try {
        game.run();
    } catch (const QuitRequest&) {
    }
    return renderScreen(pc.screen);
}

}  // namespace gx::pic
