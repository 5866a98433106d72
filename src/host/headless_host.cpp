/*
 * Plays script commands into the keyboard, mouse and clock, and writes screenshots as PNG files.
 * giveInput turns one command into a device call and leaves the button state with its caller;
 * execute uses it when poll finds an input command due. Undo and redo go from poll to the session,
 * which must be set before such a line comes due. A stop request only raises a flag, which the
 * next poll turns into a QuitRequest.
 */
#include "host/headless_host.h"

#include <csignal>
#include <iostream>

#include "host/session.h"
#include "machine/errors.h"
#include "machine/png_image.h"

namespace gx {
namespace {

volatile std::sig_atomic_t quitRequested = 0;

}  // namespace

// buttons is the caller's record of what is held, read and updated here, so the same variable has
// to be passed throughout a run.
void giveInput(const ScriptCommand& c, Keyboard& keyboard, MouseDriver& mouse, VirtualClock& clock,
               int& buttons) {
    switch (c.kind) {
        case ScriptCommand::Kind::Move:
            // The host reports whole pixels, two driver units each: an odd X stands for the
            // pixel it falls in.
            mouse.hostMotion(c.x / 2, c.y);
            break;
        case ScriptCommand::Kind::Down:
            // Adds to what is already held: with 1 down, a Down of 2 reports 3.
            buttons |= c.buttons;
            mouse.hostButtons(buttons);
            break;
        case ScriptCommand::Kind::Up:
            // Up releases every button, whatever c.buttons holds.
            buttons = 0;
            mouse.hostButtons(0);
            break;
        case ScriptCommand::Kind::Key:
            keyboard.push(c.key);
            break;
        case ScriptCommand::Kind::Clock:
            clock.set(c.time);
            break;
        default:
            break;
    }
}

void HeadlessHost::requestQuit() {
    quitRequested = 1;
}

HeadlessHost::HeadlessHost(std::unique_ptr<ScriptSource> script, int gap, Screen& screen,
                           Keyboard& keyboard, MouseDriver& mouse, VirtualClock& clock, FmPorts& fm)
    : script_(std::move(script)),
      gap_(gap),
      screen_(screen),
      keyboard_(keyboard),
      mouse_(mouse),
      clock_(clock),
      fm_(fm) {
    readNext();
}

// Every acting command comes `gap` polls after the one before it; `wait N` adds N polls before
// the next one, and `gap N` sets the gap from there on.
void HeadlessHost::readNext() {
    int pendingWait = 0;
    haveNext_ = false;
    while (script_->next(next_)) {
        if (next_.kind == ScriptCommand::Kind::Gap) {
            gap_ = next_.polls;
        } else if (next_.kind == ScriptCommand::Kind::Wait) {
            pendingWait += next_.polls;
        } else {
            haveNext_ = true;
            break;
        }
    }
    // With a gap of 5, the lines wait 10 and wait 20 make 35. At the script's end the same sum is
    // the time left before the quit.
    delay_ = gap_ + pendingWait;
}

void HeadlessHost::poll() {
    // Tested before the poll is counted, so a quit leaves time, sound and script where the last
    // poll left them.
    if (quitRequested) throw QuitRequest{0};
    ++polls_;
    gaveInput_ = false;
    // After the first clock line the clock moves only by clock lines; the sound below goes by
    // elapsedNs instead.
    if (!clockGiven_) clock_.advanceMs(kPollMs);
    if (!watched_) fm_.advanceTo(elapsedNs());
    if (recorder_) {
        recorder_->renderUntil(elapsedNs());
        // A failed write is said at once; the run goes on.
        if (const auto failure = recorder_->takeFailure())
            std::cerr << "gambolix: " << *failure << '\n';
    }
    // Delays of 0 and 1 both come due on the coming poll. The test also stops a finished, watched
    // script from counting below 0, which would end the match with the loop's condition.
    if (delay_ > 0) --delay_;
    while (delay_ == 0) {
        if (!haveNext_) {
            if (watched_) return;
            throw QuitRequest{0};
        }
        if (next_.kind == ScriptCommand::Kind::Undo || next_.kind == ScriptCommand::Kind::Redo) {
            // The program may start again from here: the script reads on first.
            const ScriptCommand c = next_;
            // Overwrites next_, hence the copy in c. The script is then past this line even if the
            // session call does not return here.
            readNext();
            if (!session_)
                throw ScriptError{"script line " + std::to_string(c.line) +
                                  ": undo and redo need a session to play"};
            if (c.kind == ScriptCommand::Kind::Undo)
                session_->undoFrom(c.from);
            else
                session_->redoLine();
            continue;
        }
        execute(next_);
        readNext();
    }
}

void HeadlessHost::execute(const ScriptCommand& c) {
    switch (c.kind) {
        case ScriptCommand::Kind::Clock:
            clockGiven_ = true;
            [[fallthrough]];
        case ScriptCommand::Kind::Move:
        case ScriptCommand::Kind::Down:
        case ScriptCommand::Kind::Up:
        case ScriptCommand::Kind::Key:
            giveInput(c, keyboard_, mouse_, clock_, buttons_);
            if (session_) session_->given(c);
            gaveInput_ |= c.kind != ScriptCommand::Kind::Clock;
            break;
        case ScriptCommand::Kind::Gap:
        case ScriptCommand::Kind::Wait:
        case ScriptCommand::Kind::Undo:
        case ScriptCommand::Kind::Redo:
            break;
        case ScriptCommand::Kind::Shot: {
            std::string error;
            if (!writeScreenshot(screen_, c.file, &error)) {
                std::cerr << "gambolix: " << error << '\n';
                // Kept rather than thrown: the script plays on, and a later good shot does not
                // clear it.
                shotFailed_ = true;
            }
            break;
        }
    }
}

bool writeScreenshot(const Screen& screen, const std::string& path, std::string* error) {
    return writePng(path, renderScreen(screen), error);
}

}  // namespace gx
