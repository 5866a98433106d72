// --replay FILE: a session watched in the window. The script plays as the headless runner plays
// it, a poll of the script at each poll of the window, and the window paces its polls as it did
// while the session was played (one a frame while the picture changes, ten a second while it
// does not), so the session runs at about the pace it was played at. The program gets nothing of
// the window's own input: Space pauses and goes on, Right (while paused) plays on to the next
// input at once, Esc leaves; F12 and Alt+Enter work as always.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/headless/script_host.h"
#include "host/window/window_host.h"
#include "machine/pacer.h"

namespace gx {

class ScriptWatcher : public Pacer {
  public:
    ScriptWatcher(WindowHost& window, ScriptHost& script);

    void poll() override;
    void animationFrame() override { window_.animationFrame(); }

  private:
    WindowHost& window_;
    ScriptHost& script_;
    std::vector<std::string> keys_;  // what the watcher typed since the last poll
    bool paused_ = false;
    bool stepping_ = false;  // playing on unpaced to the next input
};

}  // namespace gx
