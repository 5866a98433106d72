#include "host/headless_host.h"

#include <csignal>
#include <iostream>

#include "machine/errors.h"
#include "machine/png_image.h"

namespace gx {
namespace {

volatile std::sig_atomic_t quitRequested = 0;

}  // namespace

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
    delay_ = gap_ + pendingWait;
}

void HeadlessHost::poll() {
    if (quitRequested) throw QuitRequest{0};
    ++polls_;
    clock_.advanceMs(kPollMs);
    fm_.advanceTo(elapsedNs());
    if (recorder_) {
        recorder_->renderUntil(elapsedNs());
        // A failed write is said at once; the run goes on.
        if (const auto failure = recorder_->takeFailure())
            std::cerr << "gambolix: " << *failure << '\n';
    }
    if (delay_ > 0) --delay_;
    while (delay_ == 0) {
        if (!haveNext_) throw QuitRequest{0};
        execute(next_);
        readNext();
    }
}

void HeadlessHost::execute(const ScriptCommand& c) {
    switch (c.kind) {
        case ScriptCommand::Kind::Move:
            // The host reports whole pixels, two driver units each: an odd X stands for the
            // pixel it falls in.
            mouse_.hostMotion(c.x / 2, c.y);
            break;
        case ScriptCommand::Kind::Down:
            buttons_ |= c.buttons;
            mouse_.hostButtons(buttons_);
            break;
        case ScriptCommand::Kind::Up:
            buttons_ = 0;
            mouse_.hostButtons(0);
            break;
        case ScriptCommand::Kind::Key:
            keyboard_.push(c.key);
            break;
        case ScriptCommand::Kind::Gap:
        case ScriptCommand::Kind::Wait:
            break;
        case ScriptCommand::Kind::Shot: {
            std::string error;
            if (!writeScreenshot(screen_, c.file, &error)) {
                std::cerr << "gambolix: " << error << '\n';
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
