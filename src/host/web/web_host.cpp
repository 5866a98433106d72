// The browser tab. The program polls the keyboard in tight loops and never sleeps; every poll
// comes here. The page runs one thread, so waiting means handing the thread back to the browser:
// the module is built with Asyncify, and gx_web_wait unwinds the program's stack, lets the page
// run its events, timers and drawing, and winds it back when the wait ends. When to answer, show
// and wait is the window's poll policy (host/shared/poll_policy.h); this host adds its waits and
// its present.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <vector>

#include "host/shared/frame_tracker.h"
#include "host/shared/geometry.h"
#include "host/shared/key_names.h"
#include "host/shared/keys.h"
#include "host/shared/pointer_arrow.h"
#include "host/shared/poll_policy.h"
#include "machine/errors.h"

// The page's side, in web_host.js.
extern "C" {
// Takes the oldest waiting page event into out[0..3]; returns its kind, 0 when none waits.
int gx_web_take_event(int32_t* out);
// Yields to the browser for up to timeoutMs. With endOnInput a key, a button or a new run ends
// the wait at once, and a pointer move ends it motionMs after the wait began (the next frame)
// when that comes sooner.
void gx_web_wait(double timeoutMs, double motionMs, int endOnInput);
// Counts a poll, for the page's test hooks.
void gx_web_polled(void);
// Shows a 320x200 frame of RGBA pixels.
void gx_web_present(const uint8_t* rgba);
// The driver's arrow as an image of RGBA pixels, and where it stands (hidden when shown is 0).
void gx_web_arrow(const uint8_t* rgba, int width, int height);
void gx_web_pointer(int shown, int x, int y);
// The audio stream's time in ns, or a negative number while no sound runs.
double gx_web_audio_ns(void);
// Sends register writes, three numbers each (stream time in ns, register, value), to the chip,
// and puts a new chip in place of the old.
void gx_web_fm_send(const double* writes, int count);
void gx_web_fm_reset(void);
// Shows how the run ended and waits for the player; writes the next run's data folder.
int gx_web_finish(int how, const char* line, char* dir, int capacity);
}

namespace gx {
namespace {

// The kinds of page event, as web_host.js queues them.
enum EventKind : int {
    kNone = 0,
    kMotion = 1,  // picture pixel x, y
    kButton = 2,  // button bit (1 left, 2 right), 1 down or 0 up
    kKey = 3,     // HID usage, alt held
    kText = 4,    // one character: its code point
    kNewRun = 5,  // a data set was dropped on the page
    kRedraw = 6,  // the canvas must be drawn again (it was resized or lost)
    kRoom = 7,    // a room's message came: the program takes it at its poll
};

constexpr uint64_t kFramePeriodNs = 1'000'000'000 / 60;
// The bus clock runs this far ahead of the audio stream, so that a write made now reaches the
// worklet before the stream does: a post to the audio thread, and the few render quanta it
// renders at a time.
constexpr uint64_t kAudioMarginNs = 30'000'000;
// Writes are sent to the worklet when they are due within this time; the rest wait in the
// ports' queue, whose limits then hold as in the window. While writes wait, the host wakes at
// least this often.
constexpr uint64_t kSendAheadNs = 100'000'000;
constexpr double kSendWakeMs = 40;
// Writes made while no sound runs (before the page's first click or key) wait here and reach the
// chip at once when sound starts; a long spell keeps only each register's last value.
constexpr size_t kBacklogLimit = FmPorts::kRingSize;

}  // namespace

struct WebHost::Impl final : PollHost {
    Impl(Screen& s, Keyboard& k, MouseDriver& m, FmPorts& f)
        : screen(s), keyboard(k), mouse(m), fm(f) {}

    // ---- PollHost ----
    uint64_t nowNs() override { return static_cast<uint64_t>(emscripten_get_now() * 1e6); }
    PollTake take(bool oneButtonChange, uint64_t) override { return pump(oneButtonChange); }
    void keepSound() override { keepBusClock(); }
    bool frameChanged() override { return tracker.changed(screen, PointerState::of(mouse)); }
    void present() override;
    // During an animation (no `endOnInput`) the page's events wait for the next poll.
    PollTake waitUntil(uint64_t deadlineNs, uint64_t frameNs, bool endOnInput) override {
        wait(deadlineNs, frameNs, endOnInput);
        return endOnInput ? pump(true) : PollTake{};
    }
    PollTake waitForFrame(uint64_t frameNs) override {
        wait(frameNs, frameNs, true);
        return pump(true);
    }

    PollTake pump(bool oneButtonChange);
    void keepBusClock();
    void sendWrites(const std::vector<FmWrite>& writes, bool atOnce);
    void wait(uint64_t untilNs, uint64_t frameNs, bool endOnInput);

    Screen& screen;
    Keyboard& keyboard;
    MouseDriver& mouse;
    FmPorts& fm;

    KeyTranslator keys;
    int buttons = 0;
    PixelSpot spot{-1, -1};
    bool newRun = false;

    double startMs = emscripten_get_now();
    PollPolicy policy{kFramePeriodNs};
    FrameTracker tracker;
    std::vector<uint8_t> frame = std::vector<uint8_t>(size_t{Screen::kWidth} * Screen::kHeight * 4);

    // Sound: the stream's time is the audio context's; `offsetNs` takes the bus time to it.
    bool audioRunning = false;
    int64_t offsetNs = 0;
    std::vector<FmWrite> backlog;
    std::vector<double> outgoing;
};

WebHost::WebHost(Screen& screen, Keyboard& keyboard, MouseDriver& mouse, FmPorts& fm)
    : impl_(std::make_unique<Impl>(screen, keyboard, mouse, fm)) {
    // The arrow, drawn once into a small transparent image that the page moves about.
    std::vector<uint32_t> arrow(size_t{Screen::kWidth} * Screen::kHeight, 0);
    drawPointerArrow(arrow, 0, 0, 0xFF000000, 0xFFFFFFFF);
    std::vector<uint32_t> small(size_t{kArrowWidth} * kArrowHeight);
    for (int y = 0; y < kArrowHeight; ++y)
        for (int x = 0; x < kArrowWidth; ++x)
            small[static_cast<size_t>(y) * kArrowWidth + x] =
                arrow[static_cast<size_t>(y) * Screen::kWidth + x];
    gx_web_arrow(reinterpret_cast<const uint8_t*>(small.data()), kArrowWidth, kArrowHeight);
    gx_web_pointer(0, 0, 0);
    gx_web_fm_reset();
    impl_->policy.startBeat(impl_->nowNs());
    impl_->policy.show(*impl_);
}

WebHost::~WebHost() = default;

// Takes in the waiting events. With `oneButtonChange` it stops after a button has changed: the
// program reads the driver once a pass, and a click whose press and release came together must
// still be seen as a press and then a release.
PollTake WebHost::Impl::pump(bool oneButtonChange) {
    PollTake p;
    int32_t e[4];
    for (;;) {
        const int kind = gx_web_take_event(e);
        if (kind == kNone) break;
        switch (kind) {
            case kMotion: {
                const PixelSpot at{e[0], e[1]};
                if (at == spot) break;
                spot = at;
                mouse.hostMotion(at.x, at.y);
                p.changed = true;
                break;
            }
            case kButton: {
                const int now = e[1] ? (buttons | e[0]) : (buttons & ~e[0]);
                if (now == buttons) break;
                buttons = now;
                mouse.hostButtons(buttons);
                p.input = true;
                if (oneButtonChange) return p;
                break;
            }
            case kKey: {
                // The page keeps its own keys (Alt+Enter, F12); what comes here is the program's.
                for (std::string& k : keys.keyDown(e[0], e[1] != 0).keys) {
                    keyboard.push(std::move(k));  // a full buffer drops the key, as a PC's did
                    p.input = true;
                }
                break;
            }
            case kText:
                for (std::string& k :
                     keys.textInput(utf8For(static_cast<char32_t>(e[0])).value_or(std::string()))) {
                    keyboard.push(std::move(k));
                    p.input = true;
                }
                break;
            case kNewRun:
                newRun = true;
                throw QuitRequest{0};
            case kRedraw:
                tracker.redraw();
                p.changed = true;
                break;
            case kRoom:
                p.input = true;
                break;
            default:
                break;
        }
    }
    return p;
}

void WebHost::Impl::sendWrites(const std::vector<FmWrite>& writes, bool atOnce) {
    outgoing.clear();
    for (const FmWrite& w : writes) {
        const int64_t at = atOnce ? 0 : static_cast<int64_t>(w.timeNs) - offsetNs;
        outgoing.push_back(static_cast<double>(std::max<int64_t>(at, 0)));
        outgoing.push_back(w.reg);
        outgoing.push_back(w.value);
    }
    if (!writes.empty()) gx_web_fm_send(outgoing.data(), static_cast<int>(writes.size()));
}

// The bus clock follows the audio stream, a margin ahead, as the window keeps it ahead of its
// audio thread; the writes due soon go to the worklet, stamped with their stream times. Until
// sound runs the bus follows the real time and the writes wait.
void WebHost::Impl::keepBusClock() {
    const double audioNs = gx_web_audio_ns();
    std::vector<FmWrite> taken;
    FmWrite w;
    if (audioNs < 0) {
        const auto elapsedNs = static_cast<uint64_t>((emscripten_get_now() - startMs) * 1e6);
        fm.advanceTo(elapsedNs);
        while (fm.takeDue(elapsedNs, w)) backlog.push_back(w);
        if (backlog.size() > kBacklogLimit) {
            // Only the chip's state matters once the moment has passed: each register's last
            // value, in the order the registers were first written.
            std::vector<FmWrite> last;
            for (const FmWrite& b : backlog) {
                auto same = std::find_if(last.begin(), last.end(),
                                         [&](const FmWrite& l) { return l.reg == b.reg; });
                if (same == last.end())
                    last.push_back(b);
                else
                    same->value = b.value;
            }
            backlog = std::move(last);
        }
        return;
    }
    const auto streamNs = static_cast<int64_t>(audioNs);
    if (!audioRunning) {
        // Sound has started: from here on bus time b is stream time b - offset. What waited is
        // applied at once.
        audioRunning = true;
        offsetNs = static_cast<int64_t>(fm.busTimeNs()) - streamNs;
        sendWrites(backlog, true);
        backlog.clear();
    }
    fm.advanceTo(static_cast<uint64_t>(std::max<int64_t>(streamNs + offsetNs, 0)) + kAudioMarginNs);
    const auto sendUntil = static_cast<uint64_t>(std::max<int64_t>(streamNs + offsetNs, 0)) +
                           kAudioMarginNs + kSendAheadNs;
    while (fm.takeDue(sendUntil, w)) taken.push_back(w);
    sendWrites(taken, false);
}

void WebHost::Impl::present() {
    const bool screenTaken = tracker.redrawNeeded() || tracker.screenDiffers(screen);
    if (screenTaken) {
        const auto& palette = screen.palette();
        const auto& pixels = screen.pixels();
        std::array<uint32_t, 256> colours;
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = 0xFF000000u | (uint32_t{to8bit(palette[i].b)} << 16) |
                         (uint32_t{to8bit(palette[i].g)} << 8) | to8bit(palette[i].r);
        auto* out = reinterpret_cast<uint32_t*>(frame.data());
        for (size_t i = 0; i < pixels.size(); ++i) out[i] = colours[pixels[i]];
        gx_web_present(frame.data());
    }
    const PointerState p = PointerState::of(mouse);
    if (p != tracker.shownPointer() || tracker.redrawNeeded()) gx_web_pointer(p.shown, p.x, p.y);
    tracker.shown(screen, p, screenTaken);
}

// Yields to the browser until `untilNs`. With `endOnInput` a key or a button ends the wait
// sooner, and a pointer move ends it at `frameNs`. While writes wait for the worklet, the wait is
// short enough to send each in time.
void WebHost::Impl::wait(uint64_t untilNs, uint64_t frameNs, bool endOnInput) {
    const double now = emscripten_get_now();
    double untilMs = static_cast<double>(untilNs) / 1e6;
    if (audioRunning && fm.queued() > 0) untilMs = std::min(untilMs, now + kSendWakeMs);
    gx_web_wait(std::max(0.0, untilMs - now),
                std::max(0.0, static_cast<double>(frameNs) / 1e6 - now), endOnInput);
}

void WebHost::poll() {
    gx_web_polled();
    impl_->policy.poll(*impl_);
}

void WebHost::animationFrame() {
    impl_->policy.animationFrame(*impl_);
}

std::string WebHost::finish(WebEnd how, const std::string& line) {
    Impl& h = *impl_;
    if (how != WebEnd::Replaced) {
        h.tracker.redraw();
        h.policy.show(h);
    }
    // The sound already made plays out; nothing more is written.
    char dir[512] = {};
    const int n = gx_web_finish(static_cast<int>(how), line.c_str(), dir, sizeof dir);
    return std::string(dir, static_cast<size_t>(std::max(n, 0)));
}

}  // namespace gx
