#include "host/headless/script_host.h"

#include <csignal>
#include <iostream>

#include "host/picture/screenshot.h"
#include "machine/errors.h"

namespace gx {
namespace {

volatile std::sig_atomic_t quitRequested = 0;

}  // namespace

void ScriptHost::requestQuit() {
    quitRequested = 1;
}

ScriptHost::ScriptHost(std::unique_ptr<ScriptSource> script, int gap, Screen& screen,
                       Keyboard& keyboard, MouseDriver& mouse, VirtualClock& clock, FmPorts& fm)
    : ownScript_(std::make_unique<ScriptPlayer>(std::move(script), gap)),
      script_(*ownScript_),
      screen_(screen),
      keyboard_(keyboard),
      mouse_(mouse),
      clock_(clock),
      fm_(fm) {}

ScriptHost::ScriptHost(ScriptPlayer& script, Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
                       VirtualClock& clock, FmPorts& fm)
    : script_(script),
      screen_(screen),
      keyboard_(keyboard),
      mouse_(mouse),
      clock_(clock),
      fm_(fm) {}

void ScriptHost::poll() {
    if (quitRequested) throw QuitRequest{0};
    ++polls_;
    gaveInput_ = false;
    if (!clockGiven_) clock_.advanceMs(kPollMs);
    if (!watched_) fm_.advanceTo(elapsedNs());
    if (recorder_) {
        recorder_->renderUntil(elapsedNs());
        // A failed write is said at once; the run goes on.
        if (const auto failure = recorder_->takeFailure())
            std::cerr << "gambolix: " << *failure << '\n';
    }
    bool gave = false;  // input or the clock, at this poll
    const bool playing = script_.poll([&](const ScriptCommand& c) {
        if (c.kind == ScriptCommand::Kind::Undo || c.kind == ScriptCommand::Kind::Redo) {
            // The program may start again from here.
            if (!replayer_)
                throw ScriptError{"script line " + std::to_string(c.line) +
                                  ": undo and redo need a session to play"};
            if (c.kind == ScriptCommand::Kind::Undo)
                replayer_->undoFrom(c.from);
            else
                replayer_->redoLine();
            return;
        }
        execute(c);
        gave |= c.kind == ScriptCommand::Kind::Clock || isKeyOrButton(c) ||
                c.kind == ScriptCommand::Kind::Move;
    });
    if (playing || watched_) return;
    // What this poll gave the program it sees only once the poll has returned: the run goes on
    // as long as the still spell a replay keeps of any longer one (and a poll for each key still
    // waiting), so that a recording cut off right after a key (a session killed) replays to the
    // frame the window went on to show.
    if (gave) return script_.linger(Replayer::kKeptIdlePollsHeld + keyboard_.waiting());
    throw QuitRequest{0};
}

void ScriptHost::execute(const ScriptCommand& c) {
    switch (c.kind) {
        case ScriptCommand::Kind::Clock:
            clockGiven_ = true;
            [[fallthrough]];
        case ScriptCommand::Kind::Move:
        case ScriptCommand::Kind::Down:
        case ScriptCommand::Kind::Up:
        case ScriptCommand::Kind::Key:
            giveInput(c, keyboard_, mouse_, clock_, buttons_);
            if (replayer_) replayer_->addInput(c);
            gaveInput_ |= c.kind != ScriptCommand::Kind::Clock;
            break;
        case ScriptCommand::Kind::Gap:
        case ScriptCommand::Kind::Wait:
        case ScriptCommand::Kind::Undo:
        case ScriptCommand::Kind::Redo:
            break;
        case ScriptCommand::Kind::Shot:
            shotFailed_ |= !writeShot(screen_, c.file);
            break;
    }
}

}  // namespace gx
