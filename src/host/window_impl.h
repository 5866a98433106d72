// The window host's inside, shared by the files that each keep one part of it:
//   window_host.cpp     the polls and the waits that tie the parts together
//   window_startup.cpp  SDL and the window opened, everything closed again
//   window_events.cpp   the event pump: keys, the pointer, the buttons, the window's own keys
//   window_input.cpp    gamepads, the keyboard pointer and touch, worked as a mouse and keys
//   window_present.cpp  the frame composed and shown, by dirty rectangles or a renderer
//   window_pacing.cpp   the refresh beat and the sleep until an event comes
//   window_audio.cpp    the audio device, its callback and the FM bus clock kept with it
//   window_replay.cpp   the clock set at each poll, undo and redo, input withheld while watching
#pragma once

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/input_policy.h"
#include "host/latency_log.h"
#include "host/window_host.h"
#include "host/window_policy.h"
#include "machine/fm_synth.h"

namespace gx {

inline constexpr int kFallbackRefreshHz = 60;

inline uint64_t nowNs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Whole milliseconds to wait for `ns`, rounded up so that a wait never ends early and spins.
inline int waitMs(uint64_t ns) {
    return static_cast<int>(std::min<uint64_t>((ns + 999'999) / 1'000'000, 1'000'000));
}

// Whom the window's events are taken in for: the program at its polls, or the fatal report that
// waits for a key or the window's close.
enum class EventsFor { Program, Report };

// The pointer as the frame shows it; a hidden pointer has no place.
struct PointerState {
    bool shown = false;
    int x = 0, y = 0;
    bool operator==(const PointerState&) const = default;
};

class TestPad;

struct WindowHost::Impl {
    // window_startup.cpp
    Impl(const WindowSettings& settings, Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
         FmPorts& fm);
    ~Impl();
    void release();

    // What one pass over the event queue brought.
    struct Pumped {
        bool input = false;    // a key for the program, or a button change
        bool changed = false;  // the pointer moved, or the window needs drawing again
        bool held = false;     // a press waits in the queue for the polls a release needs
    };

    // The program needs two polls between a release and the next press to see them as two
    // events (its drain waits for a change of the buttons); queued presses (after a stall, a
    // very quick double click) are held back until that many polls and one more have passed.
    static constexpr uint64_t kPollsAfterRelease = 3;
    bool pressMustWait(const SDL_Event& e) const;

    // window_host.cpp
    void pollOnce();
    Pumped waitUntil(uint64_t deadline, bool endOnInput);

    // window_events.cpp
    // `unwatchedSinceNs`: the events may have come at any time since then (for the latency
    // log); 0 when they were noticed as they came.
    Pumped pump(bool oneButtonChange, uint64_t unwatchedSinceNs = 0);
    // Drops the key events already waiting, so that only a later key ends the fatal report.
    void dropWaitingKeys();
    // Takes in the waiting events for the fatal report; returns whether a key or the window's
    // close has ended it.
    bool reportEnded();
    // Takes in one event; returns whether the pass over the queue ends with it.
    bool takeEvent(const SDL_Event& e, EventsFor to, bool oneButtonChange, Pumped& p);
    void giveKey(std::string key, Pumped& p);
    void movePointer(int windowX, int windowY, Pumped& p);
    bool windowChanged(uint8_t event);
    void runHostKey(HostKey key);

    // window_input.cpp. Every source of pointer input but the mouse itself queues what it does,
    // so that its presses keep the spacing a mouse's get and nothing overtakes them.
    struct Queued {
        enum Kind { MoveBy, MoveTo, Buttons, Key } kind = MoveBy;
        PixelSpot at;        // MoveBy: the distance; MoveTo: the place
        int source = 0;      // Buttons: whose
        int mask = 0;        // Buttons: what that source now holds
        std::string key;     // Key: its text
        bool nudge = false;  // Key: the pointer moved a pixel and back before it
        int phase = 0;       // Key with a nudge: 0 not begun, 1 moved out, 2 moved back

        static Queued moveBy(PixelSpot by) {
            Queued q;
            q.at = by;
            return q;
        }
        static Queued moveTo(PixelSpot at) {
            Queued q;
            q.kind = MoveTo;
            q.at = at;
            return q;
        }
        static Queued buttonsOf(int source, int mask) {
            Queued q;
            q.kind = Buttons;
            q.source = source;
            q.mask = mask;
            return q;
        }
        static Queued keyPress(std::string key, bool nudge) {
            Queued q;
            q.kind = Key;
            q.key = std::move(key);
            q.nudge = nudge;
            return q;
        }
    };
    enum class Queue { Done, Changed, Waiting };
    // Carries out the queue's head and what follows it, as far as the polls allow: a press waits
    // as a mouse's does, and with `oneButtonChange` a button change ends the pass (Changed).
    Queue runQueued(bool oneButtonChange, Pumped& p);
    // Whether the pass over the event queue ends after `q`; a waiting queue holds the events.
    bool queueEnds(Queue q, bool oneButtonChange, Pumped& p);
    void enqueue(Queued q);
    // The buttons all sources hold together, given to the driver when they differ from its own;
    // returns whether they did.
    bool applyButtons(Pumped& p);
    // The pointer to a picture pixel, as the mouse's motion puts it there.
    void moveSpot(PixelSpot at, Pumped& p);
    PixelSpot pointerSpot() const;
    // The stick's motion, the held steps and buttons, the long press: what time has brought.
    void driveInputs(uint64_t now);
    // When driveInputs next has something to do (~0 for never), and whether a stick or a held
    // direction keeps the pointer going frame by frame.
    uint64_t inputsDueNs() const;
    bool pointerDriven() const;
    void openPad(int deviceIndex);
    void closePad(int instanceId);
    bool padButton(int instanceId, int button, bool down, bool oneButtonChange, Pumped& p);
    void padAxis(int instanceId, int axis, int value);
    // A key while the keyboard pointer is on; returns whether it was the pointer's.
    bool pointerKey(int usage, bool down, bool shift, bool repeat);
    void setKeyboardPointer(bool on);
    void touchEvent(uint32_t type, int64_t finger, float x, float y);
    void showHelp(bool open);
    void releasePads();

    // window_present.cpp
    bool frameChanged();
    void drawHelp(std::vector<uint32_t>& into);
    void present();
    void presentToSurface();
    SDL_Rect scaleIntoSurface(const Rect& band, const std::vector<uint32_t>& from);
    void drawArrow(std::vector<uint32_t>& into, const PointerState& pointer);
    void presentPointerMove(const PointerState& pointer);
    void presentWithRenderer();

    // window_pacing.cpp
    void findDisplayConnection();
    void readRefreshRate();
    void takeBeat();
    bool sleepForEvent(uint64_t ns);

    // window_audio.cpp
    void openAudio();
    bool openDevice();
    void closeAudio();
    void keepBusClock();
    // How long the stream must have been all zeros before the device is closed.
    static constexpr unsigned kQuietBeforeSleepMs = 500;

    const WindowSettings settings;
    Screen& screen;
    Keyboard& keyboard;
    MouseDriver& mouse;
    FmPorts& fm;

    // Presenting.
    SDL_Window* window = nullptr;
    // Two ways to show a frame. The window's own surface (shared memory on X11) with our own
    // scaling, updating only the rectangles that changed, so that a pointer moving over a still
    // picture costs next to nothing. Where the window gives no surface of 32-bit pixels, a
    // renderer with a streaming texture, drawing the whole window at every frame.
    SDL_Surface* surface = nullptr;
    bool surfaceLost = true;  // a resize frees the surface: it is fetched again, drawn in full
    Rect placed;              // the picture's place in the surface
    std::vector<int> columnMap, rowMap;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    // Audio.
    SDL_AudioDeviceID audio = 0;
    std::unique_ptr<FmSynth> synth;
    uint64_t audioMarginNs = 0;

    // Events.
    KeyTranslator keys;
    SessionRecorder* recorder = nullptr;
    LatencyLog latency;
    // window_replay.cpp
    VirtualClock* clock = nullptr;
    std::function<void()> undo, redo;
    std::function<void(const std::string&)> watcher;  // set while watching
    void setClockNow(TimeOfDay& now);
    int buttons = 0;
    PixelSpot spot{-1, -1};
    // The buttons each source holds; the driver has them all together. Sources: the mouse, the
    // keyboard pointer, touch, and each gamepad at kPadSource + its instance id.
    static constexpr int kMouseSource = 0, kKeysSource = 1, kTouchSource = 2, kPadSource = 16;
    std::map<int, int> heldBy;
    bool rightSinceMove = false;  // the right button went down and the pointer has not moved
    bool dropText = false;        // the text of the key just pressed is not the program's
    std::deque<Queued> queued;
    uint64_t queuedPoll = 0;  // the poll at which the queue last did something

    // The gamepads and the held directions.
    struct Pad {
        SDL_GameController* controller = nullptr;
        int id = -1;
        int stickX = 0, stickY = 0;
        double carryX = 0, carryY = 0;  // the stick's motion short of a whole pixel
        int mask = 0;                   // the mouse buttons it holds
        std::array<uint64_t, static_cast<size_t>(PadButton::Count)> heldSince{};
        std::array<bool, static_cast<size_t>(PadButton::Count)> fired{};
    };
    std::vector<Pad> pads;
    struct Held {
        int dx = 0, dy = 0;
        StepTiming timing;
        uint64_t since = 0;
        int64_t made = 1;
    };
    // Held directions by source and key: the keyboard pointer's keys, a pad's d-pad buttons.
    std::map<std::pair<int, int>, Held> directions;
    uint64_t drivenNs = 0;  // when the stick's motion was last taken
    bool keyboardPointer = false;
    int keysMask = 0;
    TouchGesture touch;
    int64_t touchFinger = -1;   // the finger the gesture follows
    bool touchIgnored = false;  // the finger closed the help: nothing more of it counts

    std::unique_ptr<TestPad> testPad;  // the window tests' virtual gamepads
    int displayFd = -1;                // the X server's connection, to wait on beside the pads

    // The help overlay: open, and whether the frame last shown had it.
    bool helpOpen = false;
    bool helpShown = false;

    // Times: the bus clock's start, the beat, the polls, the events' arrival.
    uint64_t startNs = 0;
    uint64_t framePeriodNs = 1'000'000'000 / kFallbackRefreshHz;
    uint64_t nextFrameNs = 0;
    bool answerDue = false;      // the program is answering an input: show it at the next poll
    bool pointerMoving = false;  // the last poll that waited saw the pointer move
    uint64_t returnedNs = 0;     // when the last poll returned to the program
    uint64_t polls = 0;          // the program's polls so far
    uint64_t releasePoll = 0;    // the poll at which the last release reached the program
    bool released = false;
    uint64_t arrivedNs = 0;  // the earliest the events being taken in can have come

    // The frame as last presented, to tell a new frame from the same pixels drawn again.
    bool redrawNeeded = true;
    uint64_t shownChangeCount = ~0ULL;
    Screen::Pixels shownPixels{};
    std::array<Rgb6, 256> shownPalette{};
    PointerState shownPointer;
    // The screen through the palette in the target's pixel format (kept while the screen stays
    // the same), the frame composed from it and the pointer, and that frame as last shown.
    std::vector<uint32_t> picture;
    bool pictureStale = true;
    std::vector<uint32_t> frame;
    std::vector<uint32_t> shownFrame;
};

}  // namespace gx
