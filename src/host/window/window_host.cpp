#include "host/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>

#include "host/files/folders.h"
#include "host/input/input_router.h"
#include "host/input/keyboard_pointer.h"
#include "host/options/settings.h"
#include "host/overlay/help_overlay.h"
#include "host/overlay/notice.h"
#include "host/picture/frame_tracker.h"
#include "host/picture/poll_policy.h"
#include "host/picture/screenshot.h"
#include "host/window/audio_out.h"
#include "host/window/event_pump.h"
#include "host/window/event_sleep.h"
#include "host/window/latency_log.h"
#include "host/window/presenter.h"
#include "host/window/sdl_pads.h"
#include "host/window/sdl_window.h"
#ifdef GX_TEST_HOOKS
#include "host/window/testing/virtual_devices.h"
#endif

namespace gx {

struct WindowHost::Impl final : PollHost, InputRouter::Owner, EventPump::Owner {
    Impl(const WindowSettings& settings, Screen& screen, Keyboard& keyboard, MouseDriver& mouse,
         FmPorts& fm);
    ~Impl() override;

    // ---- PollHost ----
    uint64_t nowNs() override { return gx::nowNs(); }
    PollTake take(bool oneButtonChange, uint64_t sinceNs) override {
        return events.pump(oneButtonChange, sinceNs);
    }
    void keepSound() override { audio->keepBusClock(); }
    bool frameChanged() override {
        return presenter.frameChanged(screen, PointerState::of(mouse), overlays());
    }
    void present() override {
        if (presenter.present(screen, PointerState::of(mouse), overlays()))
            latency.presented(gx::nowNs());
    }
    PollTake waitUntil(uint64_t deadline, uint64_t frameNs, bool endOnInput) override;
    PollTake waitForFrame(uint64_t frameNs) override;
    bool pointerDriven() override { return router.devices().driven(); }

    // ---- InputRouter::Owner ----
    void hostKey(HostKey key) override;
    void keyboardPointerChanged(bool on) override;
    std::string clipboardText() override;
    OptionValues optionValues() override;
    void optionChanged(const OptionChange& change, const OptionValues& now) override;

    // ---- EventPump::Owner ----
    void displayChanged() override { policy.setFramePeriod(sdl.refreshPeriodNs()); }
    void sizeChanged() override {
        presenter.sizeChanged();
        remember();
    }
    void exposed() override { presenter.redraw(); }
    void moved() override { remember(); }

    // Notes in the settings what the window is now, where it differs from what it was.
    void remember();
    // The same for the volume and muting, changed by their keys.
    void soundChanged();
    // What is drawn over the picture now; a notice whose moment has passed is put away.
    Overlays overlays();
    // Shows the frames as they change, and the window's changes, until `ended` holds; it is
    // asked whenever an event may have come.
    void showUntil(const std::function<bool()>& ended);

    const WindowSettings settings;
    Screen& screen;
    MouseDriver& mouse;

    LatencyLog latency;
    SdlWindow sdl;
    Presenter presenter;
    SdlPads pads;
    InputRouter router;
    EventPump events;
    EventSleep sleeper;
    PollPolicy policy;
#ifdef GX_TEST_HOOKS
    std::unique_ptr<VirtualDevices> virtualDevices;  // the window tests' gamepads and touch
#endif
    std::optional<AudioOut> audio;

    const CodePrompt* prompt = nullptr;  // a code being asked for
    int promptSerial = 0;
    std::vector<std::string> noticeText;
    int noticeSerial = 0;
    uint64_t noticeUntilNs = 0;
    // The marks shown for a moment, until these times.
    uint64_t volumeUntilNs = 0, pointerOffUntilNs = 0, shotUntilNs = 0;
    std::string savedShot;
    ReplayMark replay = ReplayMark::None;
    // The last game offered, until then (0 until it first shows), and what taking it up does.
    LastGameMark lastGame;
    uint64_t lastGameUntilNs = 0;
    std::function<void()> takeUp;

    // What the options screen shows and changes besides what the parts above hold: the scale
    // asked for, the aspect, what F12 saves, the games kept and the settings the command line
    // gave; and its lines as last drawn, by their number.
    int scale = 0;
    bool aspect = true;
    bool shotOfScreen = false;
    int keptJournals = 20;
    std::set<std::string> fromCommandLine;
    std::function<void(int)> keptGamesHeard;
    std::vector<PageLine> optionLines;
    std::optional<PixelSpot> optionArrow;
    int optionsSerial = 0;

    SettingsFile* settingsFile = nullptr;
    // The window as the settings last knew it.
    Size windowSize;
    PixelSpot windowPlace;
    bool fullscreen = false;
    int volume = 100;
    bool muted = false;
};

WindowHost::Impl::Impl(const WindowSettings& s, Screen& sc, Keyboard& kb, MouseDriver& m,
                       FmPorts& f)
    : settings(s),
      screen(sc),
      mouse(m),
      latency(s.latencyLog),
      sdl(s),
      presenter(sdl, s.aspect),
      router(InputRouter::Host::Window, kb, m, *this),
      events(sdl, pads, router, *this),
      sleeper(sdl),
      policy(sdl.refreshPeriodNs()) {
    router.setInputHeard([this](const char* kind) { latency.input(kind, events.arrivedNs()); });
    // The driver draws its own pointer into the picture.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    latency.frameRate(policy.framePeriodNs());
    // Gamepads, those plugged in already and those to come, each announced by an event. Without
    // the interface the game plays on without them. The player's mapping lines go first, so that
    // a pad plugged in already that only they map is announced too (SDL reads
    // SDL_GAMECONTROLLERCONFIG itself, and it wins over them).
    if (const std::string folder = userFolder(UserFolder::Config); !folder.empty())
        addPadMappings(folder + "/gamecontrollerdb.txt", std::cerr);
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
#ifdef GX_TEST_HOOKS
        virtualDevices = VirtualDevices::fromEnvironment();
#endif
    }
    router.setKeyBindings(settings.keys);
    router.setPadLayout(settings.pad);
    scale = settings.scale;
    aspect = settings.aspect;
    shotOfScreen = settings.shotOfScreen;
    keptJournals = settings.keptJournals;
    fromCommandLine = settings.fromCommandLine;
    // The help shows by itself once, at the first start.
    router.showHelp(helpDueOnce(helpSeenFile()));
    if (settings.keyboardPointer) router.setKeyboardPointer(true);
    audio.emplace(f, settings.mute, settings.volume);
    windowSize = sdl.size();
    windowPlace = sdl.place();
    fullscreen = sdl.fullscreen();
    volume = settings.volume;
    muted = settings.mute;
    policy.startBeat(gx::nowNs());
    policy.show(*this);
}

WindowHost::Impl::~Impl() {
    // The frame's place once more: its decorations may have come after the last move.
    remember();
    if (settingsFile) settingsFile->flush(gx::nowNs(), true);
        // The test hook's thread first, then the sound; the gamepads, the presenting and the window
        // go with their parts.
#ifdef GX_TEST_HOOKS
    virtualDevices.reset();
#endif
    audio.reset();
}

// Sleeps until `deadline`, taking in events as they come. A moved pointer or a window that needs
// drawing brings the deadline forward to the next frame, and the rest of the wait is slept
// through: a moving mouse sends hundreds of events a second, none of them can show before that
// frame, and waking for each would cost more than all the rest of the program. What came
// meanwhile is taken in when the frame is due, so a click is still noticed within that frame.
PollTake WindowHost::Impl::waitUntil(uint64_t deadline, uint64_t frameNs, bool endOnInput) {
    PollTake got;
    for (uint64_t now = gx::nowNs(); now < deadline; now = gx::nowNs()) {
        // A held button or direction, or a finger, may have something to do sooner: the pump
        // carries it out.
        const uint64_t wake = std::min(deadline, router.devices().dueNs(frameNs));
        if (wake > now && !sleeper.sleep(wake - now, pads.anyOpen()) && wake == deadline) break;
        PollTake p = events.pump(endOnInput);
        if (p.changed && !p.input) {
            deadline = std::min(deadline, frameNs);
            now = gx::nowNs();
            if (now < deadline) SDL_Delay(static_cast<Uint32>(waitMs(deadline - now)));
            const PollTake late = events.pump(endOnInput, now);
            p.input = late.input;
            p.held = late.held;
        }
        got.changed |= p.changed;
        if (p.held) {
            got.held = true;
            break;
        }
        if (p.input && endOnInput) {
            got.input = true;
            break;
        }
    }
    return got;
}

PollTake WindowHost::Impl::waitForFrame(uint64_t frameNs) {
    const uint64_t from = gx::nowNs();
    if (from < frameNs) SDL_Delay(static_cast<Uint32>(waitMs(frameNs - from)));
    return events.pump(true, from);
}

void WindowHost::Impl::hostKey(HostKey key) {
    switch (key) {
        case HostKey::ToggleFullscreen:
            sdl.toggleFullscreen();
            presenter.sizeChanged();
            presenter.redraw();
            remember();
            break;
        case HostKey::Screenshot: {
            std::string error;
            // What the player saw, the picture at its size in the window's pixels; or the bare
            // screen when the settings ask for it.
            const std::string name = saveScreenshot(
                shotOfScreen ? scaleImage(renderScreen(screen), settings.shotScale)
                             : shownPicture(screen, fitPicture(sdl.pixelSize(), aspect).size()),
                &error);
            if (name.empty()) {
                std::cerr << "gambolix: no screenshot: " << error << '\n';
            } else {
                std::cerr << "gambolix: screenshot " << name << '\n';
                savedShot = name;
                shotUntilNs = gx::nowNs() + kIndicatorMomentNs;
            }
            break;
        }
        case HostKey::Mute:
            audio->setMuted(!audio->muted());
            volumeUntilNs = gx::nowNs() + kIndicatorMomentNs;
            soundChanged();
            break;
        case HostKey::VolumeDown:
        case HostKey::VolumeUp: {
            // In steps of 10; a key that changes the level unmutes.
            const int step = key == HostKey::VolumeUp ? 10 : -10;
            audio->setVolume((audio->volume() + (step > 0 ? 0 : 9)) / 10 * 10 + step);
            audio->setMuted(false);
            volumeUntilNs = gx::nowNs() + kIndicatorMomentNs;
            soundChanged();
            break;
        }
        case HostKey::TakeUpLastGame:
            router.offerLastGame(false);
            if (takeUp) takeUp();  // ends the session in play, or says why it cannot
            break;
        default:  // the help, the keyboard pointer, undo and redo are the router's
            break;
    }
}

void WindowHost::Impl::keyboardPointerChanged(bool on) {
    sdl.setTitle(windowTitle(on));
    pointerOffUntilNs = on ? 0 : gx::nowNs() + kIndicatorMomentNs;
}

std::string WindowHost::Impl::clipboardText() {
    std::string text;
    if (char* pasted = SDL_GetClipboardText()) {
        text = pasted;
        SDL_free(pasted);
    }
    return text;
}

OptionValues WindowHost::Impl::optionValues() {
    OptionValues v;
    v.scale = scale;
    v.largestScale = largestFittingScale(sdl.desktopSize(), aspect);
    v.aspect = aspect;
    v.fullscreen = sdl.fullscreen();
    v.volume = audio->volume();
    v.muted = audio->muted();
    v.shotOfScreen = shotOfScreen;
    v.keptJournals = keptJournals;
    v.fromCommandLine = fromCommandLine;
    v.saved = settingsFile && settingsFile->writable();
    return v;
}

void WindowHost::Impl::optionChanged(const OptionChange& c, const OptionValues& now) {
    if (c.setting == "scale") {
        scale = now.scale;
        sdl.setScale(scale);
    } else if (c.setting == "aspect") {
        aspect = now.aspect;
        sdl.setAspect(aspect);
        presenter.setAspect(aspect);
    } else if (c.setting == "fullscreen") {
        if (sdl.fullscreen() != now.fullscreen) hostKey(HostKey::ToggleFullscreen);
    } else if (c.setting == "volume" || c.setting == "muted") {
        audio->setVolume(now.volume);
        audio->setMuted(now.muted);
        soundChanged();
    } else if (c.setting == "screenshot") {
        shotOfScreen = now.shotOfScreen;
    } else if (c.setting == "kept-journals") {
        keptJournals = now.keptJournals;
        if (keptGamesHeard) keptGamesHeard(keptJournals);
    }
    // What the player set here is theirs now, not the command line's.
    fromCommandLine.erase(c.setting);
    if (settingsFile) settingsFile->change(c.setting, c.value, gx::nowNs());
}

void WindowHost::Impl::soundChanged() {
    if (!settingsFile) return;
    const uint64_t now = gx::nowNs();
    if (audio->volume() != volume) {
        volume = audio->volume();
        settingsFile->change("volume", std::to_string(volume), now);
    }
    if (audio->muted() != muted) {
        muted = audio->muted();
        settingsFile->change("muted", muted ? "yes" : "no", now);
    }
}

void WindowHost::Impl::remember() {
    if (!settingsFile) return;
    const uint64_t now = gx::nowNs();
    if (sdl.fullscreen() != fullscreen) {
        fullscreen = !fullscreen;
        settingsFile->change("fullscreen", fullscreen ? "yes" : "no", now);
    }
    // In full screen the window's own size and place wait for its return.
    if (fullscreen) return;
    if (const Size size = sdl.size(); size != windowSize && size.w > 0 && size.h > 0) {
        windowSize = size;
        settingsFile->change("window-size", std::to_string(size.w) + "x" + std::to_string(size.h),
                             now);
    }
    if (const PixelSpot place = sdl.place(); place != windowPlace) {
        windowPlace = place;
        settingsFile->change("window-place",
                             std::to_string(place.x) + "," + std::to_string(place.y), now);
    }
}

Overlays WindowHost::Impl::overlays() {
    const uint64_t now = gx::nowNs();
    if (!noticeText.empty() && now >= noticeUntilNs) noticeText.clear();
    IndicatorState marks;
    marks.keyboardPointer = router.keyboardPointer();
    marks.keyboardPointerOff = now < pointerOffUntilNs;
    marks.muted = audio->muted();
    marks.volume = audio->volume();
    marks.volumeShown = now < volumeUntilNs;
    marks.replay = replay;
    if (now < shotUntilNs) marks.savedShot = savedShot;
    if (router.lastGameOffered()) {
        // Its seconds count from when it first shows: a slow start takes none of them.
        if (lastGameUntilNs == 0) lastGameUntilNs = now + kLastGameOfferedNs;
        if (now >= lastGameUntilNs) router.offerLastGame(false);
    }
    if (router.lastGameOffered()) marks.lastGame = lastGame;
    Overlays o;
    o.help = router.helpOpen();
    if (o.help) o.helpKeys = helpKeysOf(router.keyBindings(), router.padLayout());
    if (router.optionsOpen()) {
        // A new number whenever what the screen shows changes, so that it is drawn again.
        std::vector<PageLine> lines = router.optionsScreen().lines(router.optionValues());
        if (lines != optionLines || router.optionsScreen().arrow() != optionArrow) {
            optionLines = std::move(lines);
            optionArrow = router.optionsScreen().arrow();
            ++optionsSerial;
        }
        o.options = &optionLines;
        o.optionsSerial = optionsSerial;
        o.optionsArrow = optionArrow;
    }
    o.prompt = prompt;
    o.promptSerial = promptSerial;
    o.notice = &noticeText;
    o.noticeSerial = noticeSerial;
    o.indicators = marks;
    return o;
}

WindowHost::WindowHost(const WindowSettings& settings, Screen& screen, Keyboard& keyboard,
                       MouseDriver& mouse, FmPorts& fm)
    : impl_(std::make_unique<Impl>(settings, screen, keyboard, mouse, fm)) {}

WindowHost::~WindowHost() = default;

void WindowHost::poll() {
    Impl& h = *impl_;
    h.router.pollStarts();
    h.policy.poll(h);
    if (h.settingsFile && h.settingsFile->pending()) h.settingsFile->flush(gx::nowNs());
    h.router.pollEnds();
}

void WindowHost::animationFrame() {
    impl_->policy.animationFrame(*impl_);
}

void WindowHost::Impl::showUntil(const std::function<bool()>& ended) {
    policy.show(*this);
    for (;;) {
        const uint64_t next = policy.nextFrameNs();
        const uint64_t wait =
            frameChanged() ? next - std::min(next, gx::nowNs()) : PollPolicy::kIdleWakeNs * 10;
        sleeper.sleep(wait, pads.anyOpen());
        if (ended()) return;
        if (gx::nowNs() >= policy.nextFrameNs() && frameChanged()) policy.show(*this);
    }
}

void WindowHost::waitForKeyOrClose() {
    Impl& h = *impl_;
    // The report shows at once, whatever the help, the options screen or the offer of the last
    // game was showing.
    h.router.showHelp(false);
    h.router.showOptions(false);
    h.router.offerLastGame(false);
    // Only a key pressed from now on counts: drop the key events already waiting.
    h.events.dropWaitingKeys();
    h.showUntil([&h] { return h.events.reportEnded(); });
}

std::optional<std::string> WindowHost::askCode(
    CodePrompt prompt, const std::function<std::optional<std::string>(const std::string&)>& take) {
    Impl& h = *impl_;
    // The page covers the help that shows at a first start, which comes back after it.
    const bool helpShown = h.router.helpOpen();
    h.router.showHelp(false);
    h.router.showOptions(false);
    h.prompt = &prompt;
    ++h.promptSerial;
    std::optional<std::string> taken;
    bool gaveUp = false;
    h.showUntil([&] {
        bool changed = false;
        const InputRouter::CodeAnswer answer = h.events.takeForCode(prompt, &changed);
        gaveUp = answer == InputRouter::CodeAnswer::GaveUp;
        if (answer == InputRouter::CodeAnswer::Given) {
            taken = take(prompt.typed);
            // Refused: said, and asked for again.
            if (!taken) {
                prompt.refused = true;
                prompt.typed.clear();
                changed = true;
            }
        }
        if (changed) ++h.promptSerial;
        return gaveUp || taken;
    });
    h.prompt = nullptr;
    h.router.showHelp(helpShown);
    return taken;
}

void WindowHost::setRecorder(ScriptRecorder* recorder) {
    impl_->router.setRecorder(recorder);
}

void WindowHost::notice(const std::string& text) {
    constexpr uint64_t kShownNs = 5'000'000'000;
    impl_->noticeText = noticeLines(text);
    ++impl_->noticeSerial;
    impl_->noticeUntilNs = nowNs() + kShownNs;
}

void WindowHost::banner(const std::string& text) {
    impl_->noticeText = text.empty() ? std::vector<std::string>{} : noticeLines(text);
    ++impl_->noticeSerial;
    impl_->noticeUntilNs = UINT64_MAX;
}

void WindowHost::wake() {
    EventPump::wakeFromAnyThread();
}

void WindowHost::setReplayMark(ReplayMark mark) {
    impl_->replay = mark;
}

void WindowHost::rememberIn(SettingsFile* settings) {
    impl_->settingsFile = settings;
}

void WindowHost::setKeptGamesHeard(std::function<void(int)> heard) {
    impl_->keptGamesHeard = std::move(heard);
}

void WindowHost::setClock(VirtualClock* clock) {
    impl_->router.setClock(clock);
}

void WindowHost::setUndoRedo(std::function<void()> undo, std::function<void()> redo) {
    impl_->router.setUndoRedo(std::move(undo), std::move(redo));
}

void WindowHost::watch(std::function<void(const std::string&)> watcher) {
    impl_->router.watch(std::move(watcher));
}

void WindowHost::offerLastGame(const LastGameMark& mark, std::function<void()> takeUp) {
    impl_->lastGame = mark;
    impl_->lastGameUntilNs = 0;  // until it first shows
    impl_->takeUp = std::move(takeUp);
    impl_->router.offerLastGame(true);
}

void WindowHost::takeOver() {
    impl_->router.takeOver();
    // The replay drew a whole new screen: it shows at the next poll, without waiting for a beat.
    impl_->policy.answerDue();
}

}  // namespace gx
