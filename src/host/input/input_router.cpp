#include "host/input/input_router.h"

#include <utility>
#include <vector>

#include "host/keys/window_keys.h"
#include "host/replay/script_recorder.h"
#include "machine/errors.h"

namespace gx {
namespace {

using Kind = HostEvent::Kind;

// The host's own keys that change nothing of the game: they work under the help, while a code is
// asked for and under the fatal report.
bool anytime(HostKey key) {
    if (key == HostKey::None) return false;
    for (const WindowKey& row : kWindowKeys)
        if (row.key == key) return row.anytime;
    return false;
}

bool isRepeat(const HostEvent& e) {
    return (e.mods & keymod::kRepeat) != 0;
}

}  // namespace

InputRouter::InputRouter(Host host, Keyboard& keyboard, MouseDriver& mouse, Owner& owner)
    : window_(host == Host::Window),
      keyboard_(keyboard),
      owner_(owner),
      queue_(mouse),
      devices_(queue_),
      keys_(host == Host::Window) {
    queue_.setKeyOut([this](std::string key) { giveKey(std::move(key)); });
    queue_.setInputHeard([this](const char* kind) {
        if (std::string_view(kind) == "button") offered_ = false;  // a press for the program
        heard(kind);
    });
    devices_.setHostKey([this](HostKey key) {
        if (ownKey(key)) act(key);
    });
    devices_.setHelp([this] { return help_; }, [this](bool open) { putHelp(open); });
    devices_.setKeyboardPointerHeard([this](bool on) { owner_.keyboardPointerChanged(on); });
    if (window_) devices_.setOptions([this] { putOptions(true); });
}

PollTake InputRouter::look(Events& events, bool oneButtonChange, uint64_t now) {
    PollTake took;
    // What the other pointers have queued, and what time has brought them, goes first.
    devices_.drive(now);
    if (queue_.runEnds(oneButtonChange, took)) return took;
    HostEvent e;
    while (events.head(e, took)) {
        // A press waits, with everything after it, until the program has had the polls it needs
        // since the last release.
        if (oneButtonChange && e.kind == Kind::Button && e.down && queue_.pressMustWait()) {
            took.held = true;
            break;
        }
        events.next();
        if (take(e, oneButtonChange, took)) break;
    }
    return took;
}

bool InputRouter::take(const HostEvent& e, bool oneButtonChange, PollTake& took) {
    switch (e.kind) {
        case Kind::KeyDown:
            return keyDown(e, oneButtonChange, took);
        case Kind::KeyUp:
            return devices_.pointerKey(e.usage, false, false, false, e.atNs) &&
                   queue_.runEnds(oneButtonChange, took);
        case Kind::Text:
            typed(e, took);
            return false;
        case Kind::Motion:
            queue_.moveTo(e.at, took);
            if (options_.open()) options_.motion(e.at);
            return false;
        case Kind::Button:
            return button(e, oneButtonChange, took);
        case Kind::Finger:
            // On the options screen a finger that comes down is a click there, and no more.
            if (options_.open() && e.finger == PointerDevices::Finger::Down) {
                OptionValues now = optionValues();
                tookOptions(options_.click(e.at, 1, now), now);
                return false;
            }
            devices_.finger(e.finger, e.id, e.at, e.atNs);
            return queue_.runEnds(oneButtonChange, took);
        case Kind::PadAdded:
            plugged(e);
            return false;
        case Kind::PadRemoved:
            // What it held is let go at once.
            plugged(e);
            return queue_.runEnds(oneButtonChange, took);
        case Kind::PadButton:
            if (options_.open() && e.down) {
                if (e.button >= 0 && e.button < static_cast<int>(PadButton::Count)) {
                    OptionValues now = optionValues();
                    tookOptions(options_.padButton(static_cast<PadButton>(e.button), now), now);
                }
                return false;
            }
            return devices_.padButton(static_cast<int>(e.id), e.button, e.down, e.atNs,
                                      oneButtonChange, took);
        case Kind::PadAxis:
            devices_.padAxis(static_cast<int>(e.id), e.axis, e.value);
            return false;
        case Kind::Command:
            if (!help_ && !options_.open()) act(e.key);
            return false;
        case Kind::Wake:  // the program has something to take at its poll
            took.input = true;
            return true;
        case Kind::Close:
            throw QuitRequest{0};
        case Kind::None:
            break;
    }
    return false;
}

// The help first, then the keyboard pointer, the host's own keys, and what is left to the
// program. A key the host takes drops the text it types.
bool InputRouter::keyDown(const HostEvent& e, bool oneButtonChange, PollTake& took) {
    KeyTranslator::Press press = keys_.keyDown(e.usage, e.letter, e.mods);
    dropText_ = true;
    // The options screen takes every key but those that change nothing of the game, and those too
    // while it asks for a key; the help's key shows the help in its place.
    if (options_.open() && press.host == HostKey::Help && !options_.asking()) {
        putHelp(true);  // the help in its place
        return false;
    }
    if (options_.open() && (options_.asking() || !anytime(press.host))) {
        OptionValues now = optionValues();
        tookOptions(options_.key(e.usage, e.letter, e.mods, press.host, now), now);
        return false;
    }
    if (help_ && !anytime(press.host)) {
        // Any other key puts the help away, and goes no further.
        if (!isRepeat(e) && !isModifierKey(e.usage)) putHelp(false);
        return false;
    }
    if (devices_.pointerKey(e.usage, true, (e.mods & keymod::kShift) != 0, isRepeat(e), e.atNs))
        return queue_.runEnds(oneButtonChange, took);
    if (ownKey(press.host)) {
        act(press.host);
        return false;
    }
    dropText_ = false;
    for (std::string& k : press.keys) queue_.giveKey(std::move(k), took);
    return false;
}

void InputRouter::typed(const HostEvent& e, PollTake& took) {
    std::vector<std::string> typed = keys_.textInput(e.text);
    if (dropText_ || help_ || options_.open()) {
        dropText_ = false;
        return;
    }
    for (std::string& k : typed) queue_.giveKey(std::move(k), took);
}

// The mouse's own buttons: a press while the help shows only puts it away.
bool InputRouter::button(const HostEvent& e, bool oneButtonChange, PollTake& took) {
    if (watcher_) return false;
    if (e.down && help_) {
        putHelp(false);
        return false;
    }
    if (e.down && options_.open()) {
        OptionValues now = optionValues();
        tookOptions(options_.click(e.at, e.button, now), now);
        return false;
    }
    queue_.moveTo(e.at, took);
    return queue_.mouseButton(e.button, e.down, took) && oneButtonChange;
}

void InputRouter::act(HostKey key) {
    switch (key) {
        case HostKey::Help:
            putHelp(!help_);
            break;
        case HostKey::KeyboardPointer:
            devices_.setKeyboardPointer(!devices_.keyboardPointer());
            break;
        case HostKey::Undo:
            if (undo_ && !watcher_) undo_();  // may start the program again
            break;
        case HostKey::Redo:
            if (redo_ && !watcher_) redo_();
            break;
        case HostKey::Options:
            if (window_) putOptions(!options_.open());
            break;
        default:
            owner_.hostKey(key);
            break;
    }
}

bool InputRouter::endsReport(const HostEvent& e) {
    PollTake unused;  // the report presents at its own beat
    switch (e.kind) {
        case Kind::Close:
            return true;
        case Kind::KeyDown: {
            if (isRepeat(e) || isModifierKey(e.usage)) return false;
            const HostKey host = keys_.keyDown(e.usage, e.letter, e.mods).host;
            if (anytime(host)) owner_.hostKey(host);
            return !ownKey(host);
        }
        case Kind::PadButton:
            return e.down;
        case Kind::Motion:
            queue_.moveTo(e.at, unused);
            return false;
        case Kind::PadAxis:
            devices_.padAxis(static_cast<int>(e.id), e.axis, e.value);
            return false;
        default:
            plugged(e);
            return false;
    }
}

InputRouter::CodeAnswer InputRouter::takeForCode(const HostEvent& e, CodePrompt& prompt,
                                                 bool* changed) {
    switch (e.kind) {
        case Kind::Close:
            return CodeAnswer::GaveUp;
        case Kind::KeyDown: {
            const KeyTranslator::Press press = keys_.keyDown(e.usage, e.letter, e.mods);
            if (anytime(press.host)) {
                owner_.hostKey(press.host);
            } else if (e.usage == hid::kEscape) {
                return CodeAnswer::GaveUp;
            } else if (e.usage == hid::kReturn || e.usage == hid::kKeypadEnter) {
                return CodeAnswer::Given;
            } else if (e.usage == hid::kBackspace) {
                *changed |= prompt.erase();
            } else if ((e.mods & keymod::kCtrl) && e.letter == 'v') {
                *changed |= prompt.type(owner_.clipboardText());
            } else {
                // The keypad's digits come as key presses; the other keys' texts are no
                // characters.
                for (const std::string& k : press.keys)
                    if (k.size() == 1) *changed |= prompt.type(k);
            }
            return CodeAnswer::None;
        }
        case Kind::Text:
            for (const std::string& k : keys_.textInput(e.text)) *changed |= prompt.type(k);
            return CodeAnswer::None;
        default:
            plugged(e);
            return CodeAnswer::None;
    }
}

void InputRouter::plugged(const HostEvent& e) {
    if (e.kind == Kind::PadAdded) devices_.addPad(static_cast<int>(e.id));
    if (e.kind == Kind::PadRemoved) devices_.removePad(static_cast<int>(e.id));
}

void InputRouter::pollEnds() {
    TimeOfDay now;
    if (clock_) {
        now = SystemClock().now();
        clock_->set(now);
    }
    // A poll that ends the program (by throwing) never returns to it, and is not recorded.
    if (recorder_)
        recorder_->endPoll(queue_.spot().x, queue_.spot().y, queue_.buttons(),
                           clock_ ? &now : nullptr);
}

void InputRouter::setClock(VirtualClock* clock) {
    clock_ = clock;
    if (clock_) clock_->set(SystemClock().now());
}

void InputRouter::setUndoRedo(std::function<void()> undo, std::function<void()> redo) {
    undo_ = std::move(undo);
    redo_ = std::move(redo);
}

void InputRouter::watch(std::function<void(const std::string&)> watcher) {
    watcher_ = std::move(watcher);
    queue_.setWatching(watcher_ != nullptr);
}

void InputRouter::setInputHeard(std::function<void(const char*)> heard) {
    heard_ = std::move(heard);
}

void InputRouter::showHelp(bool open) {
    help_ = open;
    if (open) options_.show(false);
    queue_.setKeysBlocked(help_ || options_.open());
}

void InputRouter::putHelp(bool open) {
    const bool optionsWere = options_.open();
    showHelp(open);
    if (optionsWere && !options_.open()) owner_.optionsShown(false);
    owner_.helpChanged(open);
}

void InputRouter::showOptions(bool open) {
    options_.show(open && window_);
    if (options_.open()) help_ = false;
    queue_.setKeysBlocked(help_ || options_.open());
}

void InputRouter::putOptions(bool open) {
    const bool helpWas = help_;
    showOptions(open);
    if (helpWas && !help_) owner_.helpChanged(false);
    owner_.optionsShown(options_.open());
}

OptionValues InputRouter::optionValues() {
    OptionValues v = owner_.optionValues();
    v.keys = keys_.bindings();
    v.pad = devices_.padLayout();
    v.keyboardPointer = devices_.keyboardPointer();
    return v;
}

void InputRouter::tookOptions(const OptionsScreen::Outcome& out, const OptionValues& now) {
    // The router's own first, then the host's; each change is written by the host.
    keys_.setBindings(now.keys);
    devices_.setPadLayout(now.pad);
    if (now.keyboardPointer != devices_.keyboardPointer())
        devices_.setKeyboardPointer(now.keyboardPointer);
    for (const OptionChange& c : out.changes) owner_.optionChanged(c, now);
    if (out.close) putOptions(false);
}

void InputRouter::giveKey(std::string key) {
    if (watcher_) return watcher_(key);
    offered_ = false;
    if (recorder_) recorder_->key(key);
    heard("key");
    keyboard_.push(std::move(key));  // a full buffer drops the key, as a PC's did
}

}  // namespace gx
