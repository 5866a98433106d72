// The window host's inside, shared by the files that each keep one part of it:
//   window_host.cpp     the polls and the waits that tie the parts together
//   window_startup.cpp  SDL and the window opened, everything closed again
//   window_events.cpp   the event pump: keys, the pointer, the buttons, the window's own keys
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    // window_present.cpp
    bool frameChanged();
    void present();
    void presentToSurface();
    SDL_Rect scaleIntoSurface(const Rect& band, const std::vector<uint32_t>& from);
    void drawArrow(std::vector<uint32_t>& into, const PointerState& pointer);
    void presentPointerMove(const PointerState& pointer);
    void presentWithRenderer();

    // window_pacing.cpp
    void readRefreshRate();
    void takeBeat();
    bool sleepForEvent(uint64_t ns);

    // window_audio.cpp
    void openAudio();
    void closeAudio();
    void keepBusClock();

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
