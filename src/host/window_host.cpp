// The SDL2 window. The program polls the keyboard in tight loops and never sleeps; every poll
// comes here, and this is where its waiting time goes: the window takes in its events, presents
// the frame when it has changed and a refresh is due, and otherwise sleeps until the next frame
// or the next input event. It also keeps the keys of its own (Alt+Enter, F12's screenshot) and
// hands every poll to the session recorder of --record.
#include "host/window_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "host/latency_log.h"
#include "host/pointer_arrow.h"
#include "host/screenshot.h"
#include "host/session_recorder.h"
#include "host/window_policy.h"
#include "host/x11_workaround.h"
#include "machine/errors.h"
#include "machine/fm_synth.h"

namespace gx {
namespace {

static_assert(hid::kReturn == SDL_SCANCODE_RETURN && hid::kEscape == SDL_SCANCODE_ESCAPE &&
              hid::kBackspace == SDL_SCANCODE_BACKSPACE && hid::kTab == SDL_SCANCODE_TAB &&
              hid::kSpace == SDL_SCANCODE_SPACE);
static_assert(hid::kF1 == SDL_SCANCODE_F1 && hid::kF10 == SDL_SCANCODE_F10 &&
              hid::kF11 == SDL_SCANCODE_F11 && hid::kF12 == SDL_SCANCODE_F12);
static_assert(hid::kInsert == SDL_SCANCODE_INSERT && hid::kHome == SDL_SCANCODE_HOME &&
              hid::kPageUp == SDL_SCANCODE_PAGEUP && hid::kDelete == SDL_SCANCODE_DELETE &&
              hid::kEnd == SDL_SCANCODE_END && hid::kPageDown == SDL_SCANCODE_PAGEDOWN &&
              hid::kRight == SDL_SCANCODE_RIGHT && hid::kLeft == SDL_SCANCODE_LEFT &&
              hid::kDown == SDL_SCANCODE_DOWN && hid::kUp == SDL_SCANCODE_UP);
static_assert(hid::kKeypadEnter == SDL_SCANCODE_KP_ENTER && hid::kKeypad1 == SDL_SCANCODE_KP_1 &&
              hid::kKeypad9 == SDL_SCANCODE_KP_9 && hid::kKeypad0 == SDL_SCANCODE_KP_0);
static_assert(hid::kLeftCtrl == SDL_SCANCODE_LCTRL && hid::kRightGui == SDL_SCANCODE_RGUI &&
              hid::kCapsLock == SDL_SCANCODE_CAPSLOCK &&
              hid::kNumLock == SDL_SCANCODE_NUMLOCKCLEAR &&
              hid::kScrollLock == SDL_SCANCODE_SCROLLLOCK && hid::kAltGr == SDL_SCANCODE_MODE);

constexpr int kSampleRate = 48000;
constexpr int kAudioFrames = 512;  // about 11 ms: the refusal tone starts with the refusal
// While nothing changes the program still runs about ten passes a second, so that a timed
// title message runs out; input wakes it at once.
constexpr uint64_t kIdleWakeNs = 100'000'000;
constexpr int kFallbackRefreshHz = 60;

uint64_t nowNs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

// Whole milliseconds to wait for `ns`, rounded up so that a wait never ends early and spins.
int waitMs(uint64_t ns) {
    return static_cast<int>(std::min<uint64_t>((ns + 999'999) / 1'000'000, 1'000'000));
}

// The display a window is asked of, for messages.
std::string displayName() {
    if (const char* d = std::getenv("DISPLAY")) return std::string("display ") + d;
    if (const char* w = std::getenv("WAYLAND_DISPLAY")) return std::string("Wayland display ") + w;
    return "the display";
}

void audioCallback(void* user, Uint8* stream, int len) {
    static_cast<FmSynth*>(user)->render(reinterpret_cast<int16_t*>(stream),
                                        static_cast<size_t>(len) / sizeof(int16_t));
}

// The pointer as the frame shows it; a hidden pointer has no place.
struct PointerState {
    bool shown = false;
    int x = 0, y = 0;
    bool operator==(const PointerState&) const = default;
};

}  // namespace

struct WindowHost::Impl {
    Impl(const WindowSettings& settings, Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
         FmPorts& fm);
    ~Impl();

    // What one pass over the event queue brought.
    struct Pumped {
        bool input = false;    // a key for the program, or a button change
        bool changed = false;  // the pointer moved, or the window needs drawing again
    };

    void pollOnce();
    // `unwatchedSinceNs`: the events may have come at any time since then (for the latency
    // log); 0 when they were noticed as they came.
    Pumped pump(bool oneButtonChange, uint64_t unwatchedSinceNs = 0);
    void giveKey(std::string key, Pumped& p);
    void movePointer(int windowX, int windowY, Pumped& p);
    bool windowChanged(uint8_t event);
    void runHostKey(HostKey key);
    void keepBusClock();
    bool frameChanged();
    void present();
    void presentToSurface();
    SDL_Rect scaleIntoSurface(const Rect& band, const std::vector<uint32_t>& from);
    void drawArrow(std::vector<uint32_t>& into, const PointerState& pointer);
    void presentPointerMove(const PointerState& pointer);
    void presentWithRenderer();
    void takeBeat();
    bool sleepForEvent(uint64_t ns);
    Pumped waitUntil(uint64_t deadline, bool endOnInput);
    void readRefreshRate();
    void openAudio();
    void release();

    const WindowSettings settings;
    Screen& screen;
    Keyboard& keyboard;
    MouseDriver& mouse;
    FmPorts& fm;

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
    SDL_AudioDeviceID audio = 0;
    std::unique_ptr<FmSynth> synth;
    uint64_t audioMarginNs = 0;

    KeyTranslator keys;
    SessionRecorder* recorder = nullptr;
    LatencyLog latency;
    int buttons = 0;
    PixelSpot spot{-1, -1};

    uint64_t startNs = 0;
    uint64_t framePeriodNs = 1'000'000'000 / kFallbackRefreshHz;
    uint64_t nextFrameNs = 0;
    bool answerDue = false;      // the program is answering an input: show it at the next poll
    bool pointerMoving = false;  // the last poll that waited saw the pointer move
    uint64_t returnedNs = 0;     // when the last poll returned to the program
    uint64_t arrivedNs = 0;      // the earliest the events being taken in can have come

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

WindowHost::Impl::Impl(const WindowSettings& s, Screen& sc, Keyboard& kb, MouseDriver& m,
                       FmPorts& f)
    : settings(s),
      screen(sc),
      keyboard(kb),
      mouse(m),
      fm(f),
      latency(s.latencyLog),
      picture(static_cast<size_t>(Screen::kWidth) * Screen::kHeight),
      frame(picture.size()) {
    auto fail = [this](const std::string& what) {
        std::string message = what + ": " + SDL_GetError();
        release();
        throw std::runtime_error(message);
    };
    // A small window has no reason to switch the desktop's compositor off, as SDL would.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Only a desktop's display will do: without one SDL would settle for drawing off the
    // screen, and the program would run where nobody can see it. SDL_VIDEODRIVER still
    // chooses any driver.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        std::string drivers;
        if (std::getenv("DISPLAY")) drivers = "x11";
        if (std::getenv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty())
            throw std::runtime_error(
                "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    forgiveStaleWakeups();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fail("cannot open a window on " + displayName());

    SDL_Rect usable{};
    Size desktop;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) desktop = {usable.w, usable.h};
    int scale = settings.scale > 0 ? settings.scale : chooseScale(desktop, settings.aspect);
    if (settings.scale > 0 && !settings.fullscreen) {
        const int fits = largestFittingScale(desktop, settings.aspect);
        if (scale > fits) {
            std::cerr << "gambolix: --scale " << scale << " does not fit the " << desktop.w << "x"
                      << desktop.h << " desktop; using " << fits << '\n';
            scale = fits;
        }
    }
    const Size size = windowSizeForScale(scale, settings.aspect);
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("Gambolix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                              size.h, flags);
    if (!window) fail("cannot open a window on " + displayName());
    const Size least = pictureUnits(settings.aspect);
    SDL_SetWindowMinimumSize(window, least.w, least.h);

    // The window's own pixels, not SDL's stand-in for them drawn through the GPU (or, without
    // one, through a software GL) as a whole at each frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    surface = SDL_GetWindowSurface(window);
    if (surface && surface->format->BytesPerPixel == 4) {
        surfaceLost = false;
    } else {
        surface = nullptr;
        // No vsync: presenting would then block, and the waiting belongs in the event wait,
        // where input can end it. Frames are paced with the display's refresh rate instead.
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) fail("cannot draw into the window");
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    Screen::kWidth, Screen::kHeight);
        if (!texture) fail("cannot draw into the window");
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    }

    // The driver draws its own pointer into the picture.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    readRefreshRate();
    latency.frameRate(framePeriodNs);

    if (!settings.mute) openAudio();

    startNs = nowNs();
    nextFrameNs = startNs;
    present();
}

void WindowHost::Impl::openAudio() {
    // The sound libraries below SDL (alsa-lib above all) print their own complaints when there
    // is no device; the one line below says all a player needs to know.
    const int savedStderr = ::dup(STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStderr >= 0 && devNull >= 0) ::dup2(devNull, STDERR_FILENO);
    if (devNull >= 0) ::close(devNull);
    auto restoreStderr = [&] {
        if (savedStderr < 0) return;
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        restoreStderr();
        std::cerr << "gambolix: no sound device (" << SDL_GetError() << "); playing silently\n";
        return;
    }
    {
        synth = std::make_unique<FmSynth>(fm, kSampleRate);
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kAudioFrames;
        want.callback = audioCallback;
        want.userdata = synth.get();
        // SDL converts to whatever the device takes, so the synthesizer always renders this.
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        restoreStderr();
        if (audio == 0) {
            std::cerr << "gambolix: no sound device (" << SDL_GetError() << "); playing silently\n";
            synth.reset();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            audioMarginNs = 1'000'000'000ULL * kAudioFrames / kSampleRate;
            SDL_PauseAudioDevice(audio, 0);
        }
    }
}

WindowHost::Impl::~Impl() {
    release();
}

void WindowHost::Impl::release() {
    if (audio) SDL_CloseAudioDevice(audio);
    audio = 0;
    synth.reset();
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
}

void WindowHost::Impl::readRefreshRate() {
    SDL_DisplayMode mode{};
    int hz = 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = kFallbackRefreshHz;
    framePeriodNs = 1'000'000'000ULL / static_cast<uint64_t>(hz);
}

void WindowHost::Impl::movePointer(int windowX, int windowY, Pumped& p) {
    Size win;
    SDL_GetWindowSize(window, &win.w, &win.h);
    const PixelSpot at = pictureSpotAt(windowX, windowY, fitPicture(win, settings.aspect));
    if (at == spot) return;
    spot = at;
    mouse.hostMotion(at.x, at.y);
    latency.input("move", arrivedNs);
    p.changed = true;
}

// Notes what a window event means for the frame; returns whether the window must be drawn again.
bool WindowHost::Impl::windowChanged(uint8_t event) {
    switch (event) {
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            readRefreshRate();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            surfaceLost = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            break;
        default:
            return false;
    }
    redrawNeeded = true;
    return true;
}

void WindowHost::Impl::runHostKey(HostKey key) {
    switch (key) {
        case HostKey::ToggleFullscreen: {
            const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            surfaceLost = true;
            redrawNeeded = true;
            break;
        }
        case HostKey::Screenshot: {
            std::string error;
            const std::string name = saveScreenshot(screen, settings.shotScale, &error);
            if (name.empty())
                std::cerr << "gambolix: no screenshot: " << error << '\n';
            else
                std::cerr << "gambolix: screenshot " << name << '\n';
            break;
        }
        case HostKey::None:
            break;
    }
}

void WindowHost::Impl::giveKey(std::string key, Pumped& p) {
    if (recorder) recorder->key(key);
    latency.input("key", arrivedNs);
    keyboard.push(std::move(key));  // a full buffer drops the key, as a PC's did
    p.input = true;
}

// Takes in the waiting events. With `oneButtonChange` it stops after a button has changed and
// leaves the rest for the next poll: the program reads the driver once a pass, and a click whose
// press and release arrive together must still be seen as a press and then a release.
WindowHost::Impl::Pumped WindowHost::Impl::pump(bool oneButtonChange, uint64_t unwatchedSinceNs) {
    Pumped p;
    arrivedNs = unwatchedSinceNs ? unwatchedSinceNs : nowNs();
    SDL_Event e;
    // One look at the window system, then the queue taken as it stands: a moving mouse queues
    // many events, and each SDL_PollEvent would look again.
    SDL_PumpEvents();
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        switch (e.type) {
            case SDL_QUIT:  // the window closed, or SIGINT or SIGTERM
                throw QuitRequest{0};
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw QuitRequest{0};
                p.changed |= windowChanged(e.window.event);
                break;
            case SDL_KEYDOWN: {
                KeyTranslator::Press press =
                    keys.keyDown(e.key.keysym.scancode, (e.key.keysym.mod & KMOD_ALT) != 0);
                runHostKey(press.host);
                for (std::string& k : press.keys) giveKey(std::move(k), p);
                break;
            }
            case SDL_TEXTINPUT:
                for (std::string& k : keys.textInput(e.text.text)) giveKey(std::move(k), p);
                break;
            case SDL_MOUSEMOTION:
                movePointer(e.motion.x, e.motion.y, p);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                                : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                                      : 0;
                if (bit == 0) break;
                movePointer(e.button.x, e.button.y, p);
                const int now = e.type == SDL_MOUSEBUTTONDOWN ? (buttons | bit) : (buttons & ~bit);
                if (now == buttons) break;
                buttons = now;
                mouse.hostButtons(buttons);
                // A press shows (a pick-up, a drop); a release is only the drain's end.
                if (e.type == SDL_MOUSEBUTTONDOWN) latency.input("button", arrivedNs);
                p.input = true;
                if (oneButtonChange) return p;
                break;
            }
            default:
                break;
        }
    }
    return p;
}

void WindowHost::Impl::keepBusClock() {
    // Register writes are stamped with the bus time; keeping the bus a little ahead of what the
    // audio thread has rendered makes a write sound at once.
    if (synth) {
        fm.advanceTo(synth->streamTimeNs() + audioMarginNs);
        return;
    }
    // Without a sound device the bus follows the real time, and the writes fall silent when
    // their time comes, as if a sound output had taken them.
    const uint64_t elapsed = nowNs() - startNs;
    fm.advanceTo(elapsed);
    FmWrite dropped;
    while (fm.takeDue(elapsed, dropped)) {
    }
}

bool WindowHost::Impl::frameChanged() {
    if (redrawNeeded) return true;
    PointerState pointer;
    if (mouse.pointerShown()) pointer = {true, mouse.pointerPixelX(), mouse.pointerPixelY()};
    if (pointer != shownPointer) return true;
    if (screen.changeCount() == shownChangeCount) return false;
    // The program redraws the same pixels on every pass: only a real difference is a new frame.
    if (screen.pixels() == shownPixels && screen.palette() == shownPalette) {
        shownChangeCount = screen.changeCount();
        return false;
    }
    return true;
}

void WindowHost::Impl::present() {
    if (!renderer && surfaceLost) {
        surface = SDL_GetWindowSurface(window);
        if (surface && surface->format->BytesPerPixel != 4) surface = nullptr;
        surfaceLost = surface == nullptr;
        redrawNeeded = true;
        pictureStale = true;  // the new surface may have another pixel format
    }
    if (!renderer && !surface) {
        // Nothing to draw into just now; try again at the next frame.
        takeBeat();
        return;
    }

    const auto& palette = screen.palette();
    const auto& pixels = screen.pixels();
    const bool screenChanged = screen.changeCount() != shownChangeCount &&
                               (pixels != shownPixels || palette != shownPalette);
    const bool pictureChanged = pictureStale || screenChanged;
    if (pictureChanged) {
        // The palette in the target's pixel format, then the screen through it.
        std::array<uint32_t, 256> colours;
        for (size_t i = 0; i < colours.size(); ++i) {
            const uint8_t r = to8bit(palette[i].r), g = to8bit(palette[i].g),
                          b = to8bit(palette[i].b);
            colours[i] = surface ? SDL_MapRGB(surface->format, r, g, b)
                                 : 0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
        }
        for (size_t i = 0; i < pixels.size(); ++i) picture[i] = colours[pixels[i]];
        pictureStale = false;
    }

    PointerState pointer;
    if (mouse.pointerShown()) pointer = {true, mouse.pointerPixelX(), mouse.pointerPixelY()};
    if (surface && !pictureChanged && !redrawNeeded && shownFrame.size() == picture.size() &&
        fitPicture({surface->w, surface->h}, settings.aspect) == placed) {
        // The most common frame of all: only the pointer has moved over a still picture.
        presentPointerMove(pointer);
    } else {
        std::copy(picture.begin(), picture.end(), frame.begin());
        if (pointer.shown) drawArrow(frame, pointer);
        if (surface)
            presentToSurface();
        else
            presentWithRenderer();
        std::swap(shownFrame, frame);
        frame.resize(picture.size());
    }

    redrawNeeded = surfaceLost;  // a failed update is drawn in full at the next frame
    shownChangeCount = screen.changeCount();
    if (screenChanged) {
        shownPixels = pixels;
        shownPalette = palette;
    }
    shownPointer = pointer;
    latency.presented(nowNs());
    takeBeat();
}

void WindowHost::Impl::drawArrow(std::vector<uint32_t>& into, const PointerState& pointer) {
    if (surface)
        drawPointerArrow(into, pointer.x, pointer.y, SDL_MapRGB(surface->format, 0, 0, 0),
                         SDL_MapRGB(surface->format, 255, 255, 255));
    else
        drawPointerArrow(into, pointer.x, pointer.y);
}

// The frame shown is the picture with the arrow at its old place: the picture goes back where
// the arrow was, the arrow is drawn at its new place, and only those two places are sent.
void WindowHost::Impl::presentPointerMove(const PointerState& pointer) {
    auto arrowBox = [](const PointerState& p) {
        if (!p.shown) return Rect{};
        const int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
        const int x1 = std::min(p.x + kArrowWidth, int{Screen::kWidth});
        const int y1 = std::min(p.y + kArrowHeight, int{Screen::kHeight});
        return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
    };
    const Rect before = arrowBox(shownPointer), after = arrowBox(pointer);
    for (int y = before.y; y < before.y + before.h; ++y) {
        const size_t at = static_cast<size_t>(y) * Screen::kWidth + before.x;
        std::copy_n(picture.begin() + at, before.w, shownFrame.begin() + at);
    }
    if (pointer.shown) drawArrow(shownFrame, pointer);

    std::vector<Rect> boxes;
    const bool overlap = before.w > 0 && after.w > 0 && before.x < after.x + after.w &&
                         after.x < before.x + before.w && before.y < after.y + after.h &&
                         after.y < before.y + before.h;
    if (overlap) {
        const int x0 = std::min(before.x, after.x), y0 = std::min(before.y, after.y);
        const int x1 = std::max(before.x + before.w, after.x + after.w);
        const int y1 = std::max(before.y + before.h, after.y + after.h);
        boxes.push_back({x0, y0, x1 - x0, y1 - y0});
    } else {
        for (const Rect& r : {before, after})
            if (r.w > 0) boxes.push_back(r);
    }
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (const Rect& box : boxes) {
        const SDL_Rect r = scaleIntoSurface(box, shownFrame);
        if (r.w > 0 && r.h > 0) rects.push_back(r);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!rects.empty() &&
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) != 0)
        surfaceLost = true;
}

void WindowHost::Impl::presentToSurface() {
    const Rect where = fitPicture({surface->w, surface->h}, settings.aspect);
    const bool full = redrawNeeded || where != placed || shownFrame.size() != frame.size();
    if (where != placed) {
        placed = where;
        columnMap = sampleMap(where.w, Screen::kWidth);
        rowMap = sampleMap(where.h, Screen::kHeight);
    }
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    if (full) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        scaleIntoSurface({0, 0, Screen::kWidth, Screen::kHeight}, frame);
        rects.push_back({0, 0, surface->w, surface->h});
    } else {
        for (const Rect& band : changedBands(shownFrame.data(), frame.data())) {
            const SDL_Rect r = scaleIntoSurface(band, frame);
            if (r.w > 0 && r.h > 0) rects.push_back(r);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!rects.empty() &&
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) != 0)
        surfaceLost = true;
}

// Scales the frame's pixels within `band` into the surface, nearest neighbour; returns the
// window rectangle they cover.
SDL_Rect WindowHost::Impl::scaleIntoSurface(const Rect& band, const std::vector<uint32_t>& from) {
    const Span cols = windowSpan(columnMap, band.x, band.x + band.w - 1);
    const Span rows = windowSpan(rowMap, band.y, band.y + band.h - 1);
    if (cols.first > cols.last || rows.first > rows.last) return {0, 0, 0, 0};
    auto* base = static_cast<uint8_t*>(surface->pixels);
    const size_t width = static_cast<size_t>(cols.last - cols.first + 1);
    const uint32_t* previous = nullptr;
    for (int r = rows.first; r <= rows.last; ++r) {
        uint32_t* out =
            reinterpret_cast<uint32_t*>(base + static_cast<size_t>(placed.y + r) * surface->pitch) +
            placed.x + cols.first;
        if (previous && rowMap[r] == rowMap[r - 1]) {
            std::memcpy(out, previous, width * sizeof(uint32_t));  // a row shown twice
        } else {
            const uint32_t* in = from.data() + static_cast<size_t>(rowMap[r]) * Screen::kWidth;
            for (size_t c = 0; c < width; ++c) out[c] = in[columnMap[cols.first + c]];
        }
        previous = out;
    }
    return {placed.x + cols.first, placed.y + rows.first, static_cast<int>(width),
            rows.last - rows.first + 1};
}

void WindowHost::Impl::presentWithRenderer() {
    SDL_UpdateTexture(texture, nullptr, frame.data(), Screen::kWidth * sizeof(uint32_t));
    Size out;
    SDL_GetRendererOutputSize(renderer, &out.w, &out.h);
    const Rect r = fitPicture(out, settings.aspect);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
}

// Frames follow a steady beat at the display's refresh rate; after a pause the beat starts
// again from now, and a frame shown ahead of its beat (the fatal report's first) moves it on.
void WindowHost::Impl::takeBeat() {
    const uint64_t now = nowNs();
    if (now >= nextFrameNs && now - nextFrameNs < framePeriodNs)
        nextFrameNs += framePeriodNs;
    else
        nextFrameNs = now + framePeriodNs;
}

// Sleeps until an event arrives or `ns` have passed. Returns whether an event is waiting.
bool WindowHost::Impl::sleepForEvent(uint64_t ns) {
    const uint64_t until = nowNs() + ns;
    if (SDL_WaitEventTimeout(nullptr, waitMs(ns)) == 1) return true;
    // Timed out; should the wait itself have failed, still never spin.
    const uint64_t now = nowNs();
    if (now < until) SDL_Delay(static_cast<Uint32>(waitMs(until - now)));
    return false;
}

// Sleeps in the event wait until `deadline`, taking in events as they come. With `endOnInput`
// a key or a button change ends the wait. A moved pointer or a window that needs drawing brings
// the deadline forward to the next frame, and the rest of the wait is slept through: a moving
// mouse sends hundreds of events a second, none of them can show before that frame, and waking
// for each would cost more than all the rest of the program. What came meanwhile is taken in
// when the frame is due, so a click is still noticed within that frame.
WindowHost::Impl::Pumped WindowHost::Impl::waitUntil(uint64_t deadline, bool endOnInput) {
    Pumped got;
    for (uint64_t now = nowNs(); now < deadline; now = nowNs()) {
        if (!sleepForEvent(deadline - now)) break;
        Pumped p = pump(endOnInput);
        if (p.changed && !p.input) {
            deadline = std::min(deadline, nextFrameNs);
            now = nowNs();
            if (now < deadline) SDL_Delay(static_cast<Uint32>(waitMs(deadline - now)));
            const Pumped late = pump(endOnInput, now);
            p.input = late.input;
        }
        got.changed |= p.changed;
        if (p.input && endOnInput) {
            got.input = true;
            break;
        }
    }
    return got;
}

WindowHost::WindowHost(const WindowSettings& settings, Screen& screen, Keyboard& keyboard,
                       MouseDriver& mouse, FmPorts& fm)
    : impl_(std::make_unique<Impl>(settings, screen, keyboard, mouse, fm)) {}

WindowHost::~WindowHost() = default;

void WindowHost::poll() {
    impl_->pollOnce();
    impl_->returnedNs = nowNs();
    // A poll that ends the program (by throwing) never returns to it, and is not recorded.
    if (impl_->recorder) impl_->recorder->endPoll(impl_->spot.x, impl_->spot.y, impl_->buttons);
}

void WindowHost::setRecorder(SessionRecorder* recorder) {
    impl_->recorder = recorder;
}

void WindowHost::Impl::pollOnce() {
    // What came while the program ran its pass is taken in first.
    const Pumped p = pump(true, returnedNs);
    keepBusClock();
    // A key or a button goes to the program at once, and the frame with its answer is shown
    // at the next poll, when the program has drawn it, without waiting for the beat.
    if (p.input) {
        answerDue = true;
        return;
    }
    if (answerDue) {
        answerDue = false;
        if (frameChanged()) {
            present();
            return;
        }
    }
    Pumped w;
    if (pointerMoving) {
        // The pointer moved in the last frame and is likely still on its way: its next moves
        // are taken in when the next frame is due, with one wake a frame for all of them.
        const uint64_t from = nowNs();
        if (from < nextFrameNs) SDL_Delay(static_cast<Uint32>(waitMs(nextFrameNs - from)));
        w = pump(true, from);
    } else {
        // Something to show waits for the next frame; nothing at all, for the idle wake.
        const uint64_t deadline = p.changed || frameChanged() ? nextFrameNs : nowNs() + kIdleWakeNs;
        w = waitUntil(deadline, true);
    }
    keepBusClock();
    pointerMoving = p.changed || w.changed;
    if (w.input) {
        answerDue = true;
        return;
    }
    if (nowNs() < nextFrameNs) return;
    if (frameChanged())
        present();
    else if (p.changed || w.changed)
        takeBeat();  // a moved pointer that the frame does not show: still one pass a frame
}

void WindowHost::animationFrame() {
    Impl& h = *impl_;
    h.pump(false);
    h.keepBusClock();
    h.waitUntil(h.nextFrameNs, false);
    h.present();
    h.returnedNs = nowNs();
}

void WindowHost::waitForKeyOrClose() {
    Impl& h = *impl_;
    // Only a key pressed from now on counts: drop the key events already waiting.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    h.present();
    for (;;) {
        const uint64_t wait =
            h.frameChanged() ? h.nextFrameNs - std::min(h.nextFrameNs, nowNs()) : kIdleWakeNs * 10;
        h.sleepForEvent(wait);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    return;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) return;
                    h.windowChanged(e.window.event);
                    break;
                case SDL_KEYDOWN: {
                    if (e.key.repeat || isModifierKey(e.key.keysym.scancode)) break;
                    const KeyTranslator::Press press =
                        h.keys.keyDown(e.key.keysym.scancode, (e.key.keysym.mod & KMOD_ALT) != 0);
                    if (press.host == HostKey::None) return;
                    h.runHostKey(press.host);
                    break;
                }
                case SDL_MOUSEMOTION: {
                    Impl::Pumped p;
                    h.movePointer(e.motion.x, e.motion.y, p);
                    break;
                }
                default:
                    break;
            }
        }
        if (nowNs() >= h.nextFrameNs && h.frameChanged()) h.present();
    }
}

}  // namespace gx
