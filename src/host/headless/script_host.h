// A script as the program's host: its input at the polls, a virtual clock, frames written as PNG
// files, the slide-in unpaced. The headless runner is one; the window plays --replay with one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/replay/replayer.h"
#include "host/replay/script.h"
#include "host/replay/script_player.h"
#include "machine/clock.h"
#include "machine/fm_ports.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/pacer.h"
#include "machine/screen.h"
#include "machine/wav_file.h"

namespace gx {

class ScriptHost : public Pacer {
  public:
    static constexpr int kPollMs = 10;

    // The script is read as it plays, a command at a time. Throws ScriptError.
    ScriptHost(std::unique_ptr<ScriptSource> script, int gap, Screen& screen, Keyboard& keyboard,
               MouseDriver& mouse, VirtualClock& clock, FmPorts& fm);
    // A script already under way, held by whoever made it (a watched session's).
    ScriptHost(ScriptPlayer& script, Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
               VirtualClock& clock, FmPorts& fm);

    // Each poll advances the clock by 10 ms (until a clock line sets it) and carries out the
    // commands that are due. When the script has run out, the program is asked to end (a few
    // still polls later when the last poll gave it input, so that it shows what that did).
    void poll() override;
    void animationFrame() override {}

    // With a recorder, the sound is rendered as far as the virtual time at every poll.
    void setRecorder(WavRecorder* recorder) { recorder_ = recorder; }
    // With a replayer, every input is handed to it, and the script's undo and redo lines go to it.
    // Without one they are a script error.
    void setReplayer(Replayer* replayer) { replayer_ = replayer; }
    // A replay handed the program over with these buttons held.
    void setButtons(int buttons) { buttons_ = buttons; }
    // Played in a window (--replay): the window keeps the FM bus clock, and the end of the
    // script does not end the program.
    void setWatched(bool watched) { watched_ = watched; }
    // Did the last poll give the program input (the pointer, a button, a key)?
    bool gaveInput() const { return gaveInput_; }
    // Has the whole script been played?
    bool played() const { return script_.played(); }

    // Asks the program to end at its next poll (a signal).
    static void requestQuit();

    // The virtual time passed since the start, in nanoseconds.
    uint64_t elapsedNs() const { return static_cast<uint64_t>(polls_) * kPollMs * 1000000ULL; }

    // Has a script's shot failed to be written? The run then ends with status 1.
    bool shotFailed() const { return shotFailed_; }

  private:
    void execute(const ScriptCommand& c);
    bool shotFailed_ = false;

    std::unique_ptr<ScriptPlayer> ownScript_;
    ScriptPlayer& script_;
    int64_t polls_ = 0;
    int buttons_ = 0;
    bool clockGiven_ = false;  // a clock line came: the clock moves only with clock lines
    bool watched_ = false;
    bool gaveInput_ = false;
    Replayer* replayer_ = nullptr;
    Screen& screen_;
    Keyboard& keyboard_;
    MouseDriver& mouse_;
    VirtualClock& clock_;
    FmPorts& fm_;
    WavRecorder* recorder_ = nullptr;
};

}  // namespace gx
