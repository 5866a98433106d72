// The browser tab. The program polls the keyboard in tight loops and never sleeps; every poll
// comes here. The page runs one thread, so waiting means handing the thread back to the browser:
// the module is built with Asyncify, and gx_web_wait unwinds the program's stack, lets the page
// run its events, timers and drawing, and winds it back when the wait ends. When to answer, show
// and wait is the window's poll policy (host/picture/poll_policy.h), and the page's events, as host
// events, go through the window's input router (host/input/input_router.h); this host adds its
// waits, its present and the page's events.
#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "host/input/host_event.h"
#include "host/input/input_router.h"
#include "host/keys/key_names.h"
#include "host/keys/keys.h"
#include "host/keys/window_keys.h"
#include "host/overlay/pointer_arrow.h"
#include "host/picture/frame_tracker.h"
#include "host/picture/geometry.h"
#include "host/picture/poll_policy.h"
#include "host/web/page_events.h"
#include "machine/errors.h"

// The page's side, in web_host.js.
extern "C" {
// Takes the oldest waiting page event into out[0..4]; returns its kind, 0 when none waits.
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
// The help shown or put away; the keyboard pointer on or off, as the page shows it and keeps it
// across runs; whether undo and redo have anything to do; a line for the player.
void gx_web_help(int open);
void gx_web_keyboard_pointer(int on);
int gx_web_keyboard_pointer_kept(void);
void gx_web_edits(int canUndo, int canRedo);
void gx_web_notice(const char* text);
// Shows how the run ended and waits for the player; writes what comes next as "K PATH" (K the
// kind of WebNext, PATH a file or a folder) and returns its length.
int gx_web_finish(int how, const char* line, char* next, int capacity);
}

namespace gx {
namespace {

// The page's events (page_events.h).
using namespace page_events;
static_assert(kKeyHost == static_cast<int>(PageKeyUse::Host) &&
              kKeyBrowser == static_cast<int>(PageKeyUse::Browser) &&
              kKeyHelpAway == static_cast<int>(PageKeyUse::PutHelpAway) &&
              kKeyHelp == static_cast<int>(PageKeyUse::Help) &&
              kKeyFullscreen == static_cast<int>(PageKeyUse::Fullscreen) &&
              kKeyUndo == static_cast<int>(PageKeyUse::Undo) &&
              kKeyRedo == static_cast<int>(PageKeyUse::Redo));
// Events whose timing counts (a long press, a held button or key) carry the page's time of the
// event in ms, the clock nowNs() reads, so that an event taken in late still counts from when it
// came.

struct PageEvent {
    int kind = kNone;
    std::array<int32_t, 5> v{};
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
// The program's clock text rounds the hundredths to the second, so it changes at half past each
// second of the time of day; an idle program is woken just after.
constexpr double kClockTextChangeMs = 500;
constexpr double kClockWakeMarginMs = 2;

}  // namespace

struct WebHost::Impl final : PollHost, InputRouter::Owner, InputRouter::Events {
    Impl(Screen& s, Keyboard& k, MouseDriver& m, FmPorts& f)
        : screen(s), keyboard(k), mouse(m), fm(f), router(InputRouter::Host::Page, k, m, *this) {}

    // ---- PollHost ----
    uint64_t nowNs() override { return static_cast<uint64_t>(emscripten_get_now() * 1e6); }
    PollTake take(bool oneButtonChange, uint64_t) override { return pump(oneButtonChange); }
    void keepSound() override { keepBusClock(); }
    bool frameChanged() override { return tracker.changed(screen, PointerState::of(mouse)); }
    void present() override;
    PollTake waitUntil(uint64_t deadlineNs, uint64_t frameNs, bool endOnInput) override;
    PollTake waitForFrame(uint64_t frameNs) override {
        sleep(frameNs, frameNs, true);
        return pump(true);
    }
    bool pointerDriven() override { return router.devices().driven(); }
    uint64_t idleWakeNs(uint64_t now) override;

    // ---- InputRouter::Owner: full screen and F12 are the page's and the browser's ----
    void hostKey(HostKey) override {}
    void helpChanged(bool open) override { gx_web_help(open ? 1 : 0); }
    void keyboardPointerChanged(bool on) override { gx_web_keyboard_pointer(on ? 1 : 0); }

    // ---- InputRouter::Events ----
    bool head(HostEvent& e, PollTake& took) override;
    void next() override { havePending = false; }

    PollTake pump(bool oneButtonChange) { return router.look(*this, oneButtonChange, nowNs()); }
    uint64_t cameNs(int32_t ms) {
        const uint64_t now = nowNs();
        return ms > 0 ? std::min(now, static_cast<uint64_t>(ms) * 1'000'000) : now;
    }
    // A page event as a host event; None for the page's own (a redraw, the help shown or put
    // away), taken in here.
    HostEvent hostEvent(const PageEvent& e, PollTake& took);
    void keepBusClock();
    void sendWrites(const std::vector<FmWrite>& writes, bool atOnce);
    void sleep(uint64_t untilNs, uint64_t frameNs, bool endOnInput);
    void reportEdits();

    Screen& screen;
    Keyboard& keyboard;
    MouseDriver& mouse;
    FmPorts& fm;

    InputRouter router;
    HostEvent pending;  // an event looked at and left for the next poll (a press that waits)
    bool havePending = false;

    double startMs = emscripten_get_now();
    PollPolicy policy{kFramePeriodNs};
    FrameTracker tracker;
    std::vector<uint8_t> frame = std::vector<uint8_t>(size_t{Screen::kWidth} * Screen::kHeight * 4);

    std::function<bool()> canUndo, canRedo;
    int shownEdits = -1;  // the buttons' state the page shows: bit 1 undo, bit 2 redo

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
    // The keyboard pointer stays as the player left it in the run before.
    if (gx_web_keyboard_pointer_kept()) impl_->router.setKeyboardPointer(true);
    // The first frame is the program's own: the canvas is black until then.
    impl_->policy.startBeat(impl_->nowNs());
}

WebHost::~WebHost() = default;

// The page's events, oldest first, as host events.
bool WebHost::Impl::head(HostEvent& h, PollTake& took) {
    while (!havePending) {
        PageEvent e;
        e.kind = gx_web_take_event(e.v.data());
        if (e.kind == kNone) return false;
        pending = hostEvent(e, took);
        havePending = pending.kind != HostEvent::Kind::None;
    }
    h = pending;
    return true;
}

HostEvent WebHost::Impl::hostEvent(const PageEvent& e, PollTake& took) {
    using Kind = HostEvent::Kind;
    using Finger = PointerDevices::Finger;
    const auto& v = e.v;
    switch (e.kind) {
        case kMotion:
            return HostEvent::motion({v[0], v[1]});
        case kButton:
            return HostEvent::mouseButton(v[0], v[1] != 0, {v[2], v[3]});
        case kKeyDown:
            return HostEvent::keyDown(v[0], 0, v[1], cameNs(v[2]));
        case kKeyUp:
            return HostEvent::keyUp(v[0], cameNs(v[1]));
        case kText:
            return HostEvent::typed(utf8For(static_cast<char32_t>(v[0])).value_or(std::string()));
        case kFinger: {
            const Finger what = v[0] == 0 ? Finger::Down : v[0] == 1 ? Finger::Motion : Finger::Up;
            return HostEvent::touch(what, v[1], {v[2], v[3]}, cameNs(v[4]));
        }
        case kPadAdded:
            return HostEvent::pad(Kind::PadAdded, v[0]);
        case kPadRemoved:
            return HostEvent::pad(Kind::PadRemoved, v[0]);
        case kPadButton:
            return HostEvent::padButton(v[0], v[1], v[2] != 0, cameNs(v[3]));
        case kPadAxis:
            return HostEvent::padAxis(
                v[0], v[1] == 0 ? PointerDevices::Axis::LeftX : PointerDevices::Axis::LeftY, v[2]);
        case kEdit:
            return HostEvent::command(v[0] == 1 ? HostKey::Undo : HostKey::Redo);
        case kNewRun:
            return HostEvent::of(Kind::Close);
        case kRoom:
            return HostEvent::of(Kind::Wake);
        case kHelp:
            router.showHelp(v[0] != 0);
            break;
        case kRedraw:
            tracker.redraw();
            took.changed = true;
            break;
        default:
            break;
    }
    return {};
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

// Sleeps until `deadlineNs`, taking the page's events in as they come. A moved pointer brings the
// deadline forward to the next frame; a key, a button or a press held back ends the sleep. A held
// button or direction, or a finger's long press, may have something to do sooner: taking the
// events in carries it out. During an animation (no `endOnInput`) the events wait for the next
// poll.
PollTake WebHost::Impl::waitUntil(uint64_t deadlineNs, uint64_t frameNs, bool endOnInput) {
    if (!endOnInput) {
        sleep(deadlineNs, frameNs, false);
        return {};
    }
    PollTake got;
    for (uint64_t now = nowNs(); now < deadlineNs; now = nowNs()) {
        const uint64_t wake = std::min(deadlineNs, router.devices().dueNs(frameNs));
        if (wake > now) sleep(wake, frameNs, true);
        keepBusClock();
        const PollTake p = pump(true);
        if (p.changed && !p.input) deadlineNs = std::min(deadlineNs, frameNs);
        got.changed |= p.changed;
        if (p.held || p.input) {
            got.held = p.held;
            got.input = p.input;
            break;
        }
    }
    return got;
}

// With nothing queued in the keyboard, the program's course can change only at input or when its
// clock text does; with keys waiting, it reads one a pass, and is woken as often as the window's.
uint64_t WebHost::Impl::idleWakeNs(uint64_t now) {
    if (keyboard.waiting() > 0) return PollHost::idleWakeNs(now);
    using namespace std::chrono;
    const auto ms = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    const double intoSecond = static_cast<double>(ms % 1'000'000) / 1000.0;
    double untilMs = std::fmod(kClockTextChangeMs - intoSecond + 1000.0, 1000.0);
    if (untilMs < 1) untilMs += 1000;
    return now + static_cast<uint64_t>((untilMs + kClockWakeMarginMs) * 1e6);
}

// Yields to the browser until `untilNs`. With `endOnInput` a key or a button ends the wait
// sooner, and a pointer move ends it at `frameNs`. While writes wait for the worklet, the wait is
// short enough to send each in time.
void WebHost::Impl::sleep(uint64_t untilNs, uint64_t frameNs, bool endOnInput) {
    const double now = emscripten_get_now();
    double untilMs = static_cast<double>(untilNs) / 1e6;
    if (audioRunning && fm.queued() > 0) untilMs = std::min(untilMs, now + kSendWakeMs);
    gx_web_wait(std::max(0.0, untilMs - now),
                std::max(0.0, static_cast<double>(frameNs) / 1e6 - now), endOnInput);
}

void WebHost::Impl::reportEdits() {
    const int now = (canUndo && canUndo() ? 1 : 0) | (canRedo && canRedo() ? 2 : 0);
    if (now == shownEdits) return;
    shownEdits = now;
    gx_web_edits(now & 1, (now & 2) != 0);
}

void WebHost::poll() {
    Impl& h = *impl_;
    gx_web_polled();
    h.router.pollStarts();
    h.policy.poll(h);
    h.router.pollEnds();
    h.reportEdits();
}

void WebHost::animationFrame() {
    impl_->policy.animationFrame(*impl_);
}

void WebHost::setRecorder(ScriptRecorder* recorder) {
    impl_->router.setRecorder(recorder);
}

void WebHost::setClock(VirtualClock* clock) {
    impl_->router.setClock(clock);
}

void WebHost::setUndoRedo(std::function<void()> undo, std::function<void()> redo,
                          std::function<bool()> canUndo, std::function<bool()> canRedo) {
    impl_->router.setUndoRedo(std::move(undo), std::move(redo));
    impl_->canUndo = std::move(canUndo);
    impl_->canRedo = std::move(canRedo);
    impl_->reportEdits();
}

void WebHost::takeOver() {
    impl_->router.takeOver();
    // The replay drew a whole new screen: it shows at the next poll, without waiting for a beat.
    impl_->policy.answerDue();
}

void WebHost::notice(const std::string& text) {
    gx_web_notice(text.c_str());
}

WebNext WebHost::finish(WebEnd how, const std::string& line) {
    Impl& h = *impl_;
    if (how != WebEnd::Replaced) {
        h.tracker.redraw();
        h.policy.show(h);
    }
    // Undo has nothing to take back in the run that ended; what comes next, the page says.
    gx_web_edits(0, 0);
    h.shownEdits = -1;
    // The sound already made plays out; nothing more is written.
    char next[1024] = {};
    const int n = gx_web_finish(static_cast<int>(how), line.c_str(), next, sizeof next);
    const std::string text(next, static_cast<size_t>(std::clamp(n, 0, int{sizeof next} - 1)));
    WebNext out;
    if (!text.empty()) out.kind = static_cast<WebNext::Kind>(std::clamp(text[0] - '0', 0, 3));
    if (text.size() > 2) out.path = text.substr(2);
    return out;
}

}  // namespace gx

// What the page does with a key pressed, before its host may have it (PageKeyUse's order: the
// host's, the browser's, the help put away, the help, full screen, undo, redo), by the window's
// keys table; `letter` as the layout gives it, lower case.
extern "C" EMSCRIPTEN_KEEPALIVE int gx_web_key(int usage, int letter, int mods, int helpOpen) {
    return static_cast<int>(gx::pageKeyUse(usage, static_cast<char>(letter), mods, helpOpen != 0));
}
