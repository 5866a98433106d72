// A session in the window (replay/session.h): the window as its live host, with its recorder,
// the clock, undo and redo and the journal's stop said on the picture; or, with --replay, the
// session watched, played in the window.
#pragma once

#include <memory>

#include "host/headless/script_host.h"
#include "host/options/options.h"
#include "host/replay/journal.h"
#include "host/replay/session.h"
#include "host/window/script_watcher.h"
#include "host/window/window_host.h"

namespace gx {

// The window on the screen, the keyboard, the mouse driver and the FM chip given; none, with the
// reason said, when no window can be opened.
std::unique_ptr<WindowHost> openWindow(const WindowSettings& settings, Screen& screen,
                                       Keyboard& keyboard, MouseDriver& mouse, FmPorts& fm);

// A journal that stops being written is said on the window's picture for a moment, with the
// system's reason ("No space left on device").
void sayWhenTheJournalStops(JournalFile& journal, WindowHost& window);

// The last game taken up at a start: the session in play ends with it (thrown from the window's
// poll), and the entry point starts the session again with the game, as --resume would have.
struct TakeUpRequest {
    ResumedGame game;
};

// Offers `last` (host/replay/session.h's lastGame) in the window for a few seconds; its key or
// button throws TakeUpRequest with the game, read again then, or, when it can no longer be taken
// up, says why in one line and on the picture, and the new game goes on.
void offerLastGame(WindowHost& window, const KeptJournal& last);

class WindowRun {
  public:
    // Sets the session up to play in `window`. A resumed game is replayed by the first program
    // that runs.
    WindowRun(Session& session, WindowHost& window);
    bool watching() const { return watch_ != nullptr; }

  private:
    std::unique_ptr<ScriptHost> script_;
    std::unique_ptr<ScriptWatcher> watch_;
};

}  // namespace gx
