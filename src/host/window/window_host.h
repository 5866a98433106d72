// The program in an SDL2 window: the screen shown scaled, the keyboard and mouse fed from the
// window's events, the FM chip's sound played on the audio device. It also keeps the keys of its
// own (Alt+Enter, F1, F2, F3, F12, undo and redo, the last game taken up), with the options
// screen that sets them and the window's settings, and hands every poll to the recorder. The
// window is composed of parts that each own their state: the window itself, presenting, sound,
// the gamepads, the event pump (SDL's events as host events) and the input router it feeds, and
// the sleep; the shared poll policy decides when it answers, shows and sleeps. Nothing SDL shows
// here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/options/options.h"
#include "host/overlay/code_prompt.h"
#include "host/overlay/indicators.h"
#include "machine/clock.h"
#include "machine/fm_ports.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"
#include "machine/pacer.h"
#include "machine/screen.h"

namespace gx {

class ScriptRecorder;
class SettingsFile;

class WindowHost : public Pacer {
  public:
    // Throws std::runtime_error with a one-line message when no window can be opened.
    WindowHost(const WindowSettings& settings, Screen& screen, Keyboard& keyboard,
               MouseDriver& mouse, FmPorts& fm);
    ~WindowHost() override;

    void poll() override;
    void animationFrame() override;
    // Keeps the window showing the screen as it is until a key is pressed or the window is
    // closed: used for the fatal error report.
    void waitForKeyOrClose();
    // With a recorder, every poll that returns to the program is recorded (--record).
    void setRecorder(ScriptRecorder* recorder);
    // Shows a few words over the picture for a moment (never in the screen or a screenshot).
    void notice(const std::string& text);
    // The same until it is put away (an empty text) or another notice takes its place.
    void banner(const std::string& text);
    // Asks for a code over the picture (the prompt's page) until `take` takes one, and returns
    // what `take` made of it; a code it refuses (nothing) is said on the page and asked for
    // again. Nothing when the player gives up: Esc, or the window closed.
    std::optional<std::string> askCode(
        CodePrompt prompt,
        const std::function<std::optional<std::string>(const std::string&)>& take);
    // Ends the window's wait at once, from any thread: something for the program came from
    // elsewhere (a room's message).
    static void wake();
    // What the player changes in the window (its size and place, full screen, the volume and
    // muting) is written back to `settings` a moment after it changed, and at the end.
    void rememberIn(SettingsFile* settings);
    // Told when the options screen changes the number of games kept.
    void setKeptGamesHeard(std::function<void(int)> heard);

    // ---- undo, resume and watching ----
    // The clock the program reads, set to the time of day at the end of every poll, so that the
    // program reads at each poll the time that is recorded for it.
    void setClock(VirtualClock* clock);
    // What Ctrl+Z and Ctrl+Y (or Ctrl+Shift+Z) do; they never reach the program.
    void setUndoRedo(std::function<void()> undo, std::function<void()> redo);
    // Watching a session: the program gets nothing of the window's keys, pointer or buttons;
    // every key the program would have had is handed to `watcher` instead. The window's own
    // keys work as always.
    void watch(std::function<void(const std::string& key)> watcher);
    // What the mark of a watched session shows: playing, paused, at its end.
    void setReplayMark(ReplayMark mark);
    // A replay has put a new program on the machine: it takes over the pointer's place and the
    // buttons as they are now, and its screen is shown at the next poll.
    void takeOver();

    // ---- the last game ----
    // Offers the last game in the margin (`mark`) for a few seconds from when it first shows;
    // its key or the pad's button for it does `takeUp` while it is offered. The first key or
    // press the program gets puts it away, as the seconds' end does.
    void offerLastGame(const LastGameMark& mark, std::function<void()> takeUp);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gx
