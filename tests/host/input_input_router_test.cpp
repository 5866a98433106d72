// The one input router, fed host events as the window and the page make them: what reaches the
// program's keyboard and mouse driver, and what the host (and, for the page, the page itself,
// by the window's keys table) does instead, with the help shut and open; the fatal report and a
// code asked for; and how a look at the events ends.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "host/input/input_router.h"
#include "host/keys/window_keys.h"
#include "machine/errors.h"
#include "machine/keyboard.h"
#include "machine/mouse_driver.h"

namespace gx {
namespace {

using Host = InputRouter::Host;
using Kind = HostEvent::Kind;
// A usage names the key's place and the letter is handed over apart from it, so a case can pair
// kKeyX with 'z', as a layout with Z on that key would.
constexpr int kKeyX = 27, kKeyZ = 29, kKeyR = 21;  // HID usages of letters
// Times given to the router are in nanoseconds: 16 * kMs is a frame of 16 ms.
constexpr uint64_t kMs = 1'000'000;

// Mind the order: this helper takes the modifiers before the letter, HostEvent::keyDown the letter
// before the modifiers. Letter 0 stands for a key sent without one.
HostEvent key(int usage, int mods = 0, char letter = 0) {
    return HostEvent::keyDown(usage, letter, mods, 0);
}
// The extra modifiers are or-ed to Ctrl, so passing keymod::kShift gives Ctrl+Shift.
HostEvent ctrl(int usage, char letter, int more = 0) {
    return key(usage, keymod::kCtrl | more, letter);
}
// A typed character is an event of its own that follows its key down, so a case that means a real
// key press must send both.
HostEvent text(const char* typed) {
    return HostEvent::typed(typed);
}
// The bit is the one the driver reports: button(2, true) makes mouse.buttons() 2. The place is
// fixed, as these cases look only at the button.
HostEvent button(int bit, bool down) {
    return HostEvent::mouseButton(bit, down, {150, 100});
}

// Undo and Redo have no name here because they arrive through the setUndoRedo callbacks. Should
// one come as a host key it would be noted as "?" and the case would fail on it.
const char* nameOf(HostKey k) {
    switch (k) {
        case HostKey::ToggleFullscreen:
            return "full screen";
        case HostKey::Screenshot:
            return "screenshot";
        case HostKey::Mute:
            return "mute";
        case HostKey::VolumeDown:
            return "volume down";
        case HostKey::VolumeUp:
            return "volume up";
        case HostKey::TakeUpLastGame:
            return "take up";
        default:
            return "?";
    }
}

// A host around the router: it notes what it is asked to do; as the page, its events pass the
// window's keys table first, as the page's script asks it, and only what is the host's goes on.
class RouterHost : public InputRouter::Owner, public InputRouter::Events {
  public:
    explicit RouterHost(Host host) : host_(host), router(host, keyboard, mouse, *this) {
        // These notes differ from "page: undo" and "page: redo" below, so a case can tell whether
        // the router acted or the page did so before the router saw the key.
        router.setUndoRedo([this] { did.push_back("undo"); }, [this] { did.push_back("redo"); });
    }

    void hostKey(HostKey k) override { did.push_back(nameOf(k)); }
    // Notes only what the router reports. showHelp called from outside must not come back here:
    // the cases open the help that way and expect no "help shown".
    void helpChanged(bool open) override { did.push_back(open ? "help shown" : "help away"); }
    void keyboardPointerChanged(bool on) override {
        did.push_back(on ? "pointer on" : "pointer off");
    }
    // The blank and the escape character at the end must not get into a code: a paste of this text
    // adds just "ab-12", as the last test shows.
    std::string clipboardText() override { return "ab-12 \x1b"; }
    void optionsShown(bool open) override {
        did.push_back(open ? "options shown" : "options away");
    }
    OptionValues optionValues() override { return values; }
    // The new values are kept, since the router asks for them again through optionValues; without
    // this a second change would start from the old ones.
    void optionChanged(const OptionChange& c, const OptionValues& now) override {
        did.push_back(c.setting + " = " + c.value);
        values = now;
    }
    // Starts from the defaults, on which the expected notes rest: one Right on the freshly opened
    // screen has to give "scale = 1".
    OptionValues values;

    // Shows the first waiting event without taking it off, so one that must wait is still there at
    // the next look. For the page, events it keeps are dropped on the way. An event shown twice
    // also passes page() twice, which does no harm: page() makes a note only when it keeps the
    // event, and then the event is removed at once.
    bool head(HostEvent& e, PollTake&) override {
        while (!waiting.empty()) {
            if (host_ == Host::Window || page(waiting.front())) {
                e = waiting.front();
                return true;
            }
            waiting.pop_front();
        }
        return false;
    }
    // The router calls this once it has taken the event head() showed. Until then the event stays
    // at the front.
    void next() override { waiting.pop_front(); }

    // The program's polls, a frame apart, until every event has been taken in and what the
    // devices queued has been carried out.
    void play(const std::vector<HostEvent>& events) {
        // Replaces whatever was still waiting; the devices and the notes keep what earlier calls
        // left in them.
        waiting.assign(events.begin(), events.end());
        // After the queue is empty the loop runs on until ten polls have ended that way, so that
        // queued presses still get their turn. The limit of 100 makes an event that is never taken
        // a failed check below instead of an endless loop.
        for (int poll = 0, after = 0; poll < 100 && after < 10; ++poll) {
            router.pollStarts();
            // The time moves on before each look and is a member, so a second call to play() goes
            // on from where the first stopped and the clock never runs back.
            router.look(*this, true, now += 16 * kMs);
            router.pollEnds();
            if (waiting.empty()) ++after;
        }
        EXPECT_TRUE(waiting.empty());
    }
    // Empties the keyboard while reading it: a second call gives only what has come since the
    // first.
    std::vector<std::string> keys() {
        std::vector<std::string> got;
        while (keyboard.waiting() > 0) got.push_back(keyboard.pop());
        return got;
    }

    Keyboard keyboard;
    MouseDriver mouse;
    std::vector<std::string> did;
    std::deque<HostEvent> waiting;
    uint64_t now = 1000 * kMs;

  private:
    // What the page does with an event before its host has it; whether the host has it. The
    // text of a key that was not the host's is not the host's either.
    bool page(const HostEvent& e) {
        // Text has no usage to look up, so it shares the fate of the key down before it. With the
        // page's help open, x, "x", x, "x" leaves one "x": the first key shuts the help and its
        // text is dropped, the second goes on with its text.
        if (e.kind == Kind::Text) return keyWentOn_;
        // Buttons, pads, touches and the page's own commands skip the table, so it is the router
        // itself that must ignore an Undo command while the help shows.
        if (e.kind != Kind::KeyDown) return true;
        // The help's state is asked for at each key, because an earlier key of the same case may
        // have shut it.
        const PageKeyUse use = pageKeyUse(e.usage, e.letter, e.mods, router.helpOpen());
        keyWentOn_ = use == PageKeyUse::Host;
        switch (use) {
            case PageKeyUse::Host:
                return true;
            case PageKeyUse::Browser:
                did.push_back("browser");
                break;
            case PageKeyUse::PutHelpAway:  // the page shuts its help, and tells the host
                did.push_back("page: help away");
                // The router has to learn that the help is gone, or it would still treat the next
                // press as one made under the help.
                router.showHelp(false);
                break;
            case PageKeyUse::Help:
                did.push_back("page: help");
                break;
            case PageKeyUse::Fullscreen:
                did.push_back("page: full screen");
                break;
            case PageKeyUse::Undo:
                did.push_back("page: undo");
                break;
            case PageKeyUse::Redo:
                did.push_back("page: redo");
                break;
        }
        // Reached by each use but Host, whose case returns above; head() then drops the event.
        return false;
    }

    Host host_;
    bool keyWentOn_ = false;

  public:
    // Declared last on purpose: members are built in the order of their declaration, and the
    // router is handed the keyboard and the mouse, which must exist by then.
    InputRouter router;
};

// Many rows come in pairs, the same events for the window and the page, to pin down where the two
// differ. In the window's undo row three of the five Ctrl presses act: Z undoes, Shift+Z (sent
// from X's place) and Y redo, while Y with Shift and Z with Alt add nothing.
TEST(InputRouter, AHostEventTableForTheWindowAndThePage) {
    // What the program reads for F9 and the up arrow: keys without a character reach it as strings
    // built from their scan codes.
    const std::string f9 = scanKey(67), up = scanKey(72);
    const Host W = Host::Window, P = Host::Page;
    const struct Case {
        const char* what;
        Host host;
        bool help;  // the help shows at the start
        std::vector<HostEvent> events;
        std::vector<std::string> keys;  // what the program's keyboard got
        std::vector<std::string> did;   // what the host, and the page, did instead
        // Rows that leave this out expect the help shut at the end. A row that gives the buttons
        // must write this one too, as the values are matched by position.
        bool helpAfter = false;
        // Shows presses that reach neither list. In the page's F2 row Space becomes the left
        // button and leaves 1; in the window's row the second F2 turns the pointer off again and
        // the button must be up, 0.
        int buttons = 0;  // the driver's, at the end
    } cases[] = {
        // The keys by themselves.
        {"typed text", W, false, {key(kKeyX), text("x")}, {"x"}, {}},
        {"typed text", P, false, {key(kKeyX), text("x")}, {"x"}, {}},
        {"F9: the window's sound", W, false, {key(hid::kF9)}, {}, {"mute"}},
        {"F9: the program's in the page", P, false, {key(hid::kF9)}, {f9}, {}},
        {"F10, F11", W, false, {key(hid::kF10), key(hid::kF11)}, {}, {"volume down", "volume up"}},
        {"F11, F12, F5, Tab: the browser's",
         P,
         false,
         {key(hid::kF11), key(hid::kF12), key(hid::kF5), key(hid::kTab, keymod::kShift)},
         {},
         {"browser", "browser", "browser", "browser"}},
        {"F12 with Ctrl, and Tab",
         W,
         false,
         {key(hid::kF12, keymod::kCtrl), key(hid::kTab)},
         {"\t"},
         {"screenshot"}},
        {"Alt+Enter", W, false, {key(hid::kReturn, keymod::kAlt)}, {}, {"full screen"}},
        {"Alt+Enter, F1: the page's own",
         P,
         false,
         {key(hid::kKeypadEnter, keymod::kAlt), key(hid::kF1, keymod::kCtrl)},
         {},
         {"page: full screen", "page: help"}},
        {"Ctrl with Enter is the program's Enter",
         W,
         false,
         {key(hid::kReturn, keymod::kCtrl)},
         {"\r"},
         {}},
        {"keys with Ctrl or the logo key are the browser's",
         P,
         false,
         {ctrl(kKeyR, 'r'), key(hid::kF2, keymod::kCtrl), key(hid::kF1 + 2, keymod::kGui)},
         {},
         {"browser", "browser", "browser"}},
        {"undo and redo, by the layout's letter, their text dropped",
         W,
         false,
         {ctrl(kKeyZ, 'z'), text("z"), ctrl(kKeyX, 'z', keymod::kShift), ctrl(0, 'y'),
          ctrl(0, 'y', keymod::kShift), ctrl(kKeyZ, 'z', keymod::kAlt)},
         {},
         {"undo", "redo", "redo"}},
        {"undo and redo",
         P,
         false,
         {ctrl(0, 'z'), ctrl(0, 'z', keymod::kShift), ctrl(0, 'y')},
         {},
         {"page: undo", "page: redo", "page: redo"}},
        {"the page's buttons",
         P,
         false,
         {HostEvent::command(HostKey::Undo), HostEvent::command(HostKey::Redo)},
         {},
         {"undo", "redo"}},
        {"the keypad's digit once, with its echo",
         W,
         false,
         {key(hid::kKeypad1 + 4), text("5"), key(hid::kKeypad0)},
         {"5", "0"},
         {}},
        {"F2: the keyboard pointer's arrows and Space",
         W,
         false,
         {key(hid::kF2), key(hid::kRight), key(hid::kSpace), text(" "), key(hid::kF2),
          key(hid::kRight)},
         {scanKey(77)},
         {"pointer on", "pointer off"}},
        {"F2",
         P,
         false,
         {key(hid::kF2), key(hid::kSpace), text(" ")},
         {},
         {"pointer on"},
         false,
         1},
        {"the mouse's buttons", W, false, {button(2, true)}, {}, {}, false, 2},
        // Under the help: only what changes nothing of the game works, and any other press
        // puts it away and goes no further.
        {"F12, the sound keys and Alt+Enter keep the help",
         W,
         true,
         {key(hid::kF12), key(hid::kF9), key(hid::kReturn, keymod::kAlt)},
         {},
         {"screenshot", "mute", "full screen"},
         true},
        {"a key puts the help away",
         W,
         true,
         {key(kKeyX), text("x"), key(kKeyX), text("x")},
         {"x"},
         {"help away"}},
        {"a key puts the help away",
         P,
         true,
         {key(kKeyX), text("x"), key(kKeyX), text("x")},
         {"x"},
         {"page: help away"}},
        {"F1 puts it away", W, true, {key(hid::kF1)}, {}, {"help away"}},
        {"Alt+Enter puts the page's away",
         P,
         true,
         {key(hid::kReturn, keymod::kAlt)},
         {},
         {"page: help away"}},
        {"undo puts it away, and undoes nothing", W, true, {ctrl(kKeyZ, 'z')}, {}, {"help away"}},
        {"undo puts it away", P, true, {ctrl(0, 'z')}, {}, {"page: help away"}},
        {"nor does a page's button", P, true, {HostEvent::command(HostKey::Undo)}, {}, {}, true},
        {"modifiers, locks and a repeat keep it",
         W,
         true,
         {key(hid::kLeftCtrl), key(hid::kCapsLock), key(kKeyX, keymod::kRepeat)},
         {},
         {},
         true},
        {"modifiers, locks and a repeat keep it",
         P,
         true,
         {key(hid::kLeftCtrl), key(hid::kCapsLock), key(kKeyX, keymod::kRepeat)},
         {},
         {"browser", "browser", "browser"},
         true},
        {"the arrows put the window's away",
         W,
         true,
         {key(hid::kDown), key(hid::kUp)},
         {up},
         {"help away"}},
        {"the arrows and the page keys scroll the page's",
         P,
         true,
         {key(hid::kDown), key(hid::kPageUp), key(hid::kEnd), ctrl(kKeyR, 'r')},
         {},
         {"browser", "browser", "browser", "browser"},
         true},
        {"a press puts it away; the release is the driver's",
         W,
         true,
         {button(1, true), button(1, false), button(1, true)},
         {},
         {"help away"},
         false,
         1},
        {"a pad's button puts it away, LB shows it",
         P,
         true,
         {HostEvent::pad(Kind::PadAdded, 4),
          HostEvent::padButton(4, static_cast<int>(PadButton::A), true, 0),
          HostEvent::padButton(4, static_cast<int>(PadButton::LeftShoulder), true, 0)},
         {},
         {"help away", "help shown"},
         true},
        {"a finger puts it away, and nothing more of it counts",
         W,
         true,
         {HostEvent::touch(PointerDevices::Finger::Down, 7, {20, 20}, 0),
          HostEvent::touch(PointerDevices::Finger::Up, 7, {20, 20}, 0)},
         {},
         {"help away"}},
    };
    for (const Case& c : cases) {
        // The host is part of the trace because several rows of the window and the page share one
        // text.
        SCOPED_TRACE(::testing::Message() << (c.host == W ? "window: " : "page: ") << c.what);
        // A new host for each row, so no held button, open help or pointer mode carries over into
        // the next.
        RouterHost h(c.host);
        h.router.showHelp(c.help);
        h.play(c.events);
        EXPECT_EQ(h.keys(), c.keys);
        EXPECT_EQ(h.did, c.did);
        EXPECT_EQ(h.router.helpOpen(), c.helpAfter);
        EXPECT_EQ(h.mouse.buttons(), c.buttons);
    }
}

// While a start offers the last game, its key and the pad's right stick take it up; the first
// key or press the program gets ends the offer, and the key is the program's again (as it always
// is in the page, which never offers one).
TEST(InputRouter, TheLastGameOfferedIsTakenUpUntilTheProgramGetsInput) {
    // The key down alone is what takes the game up; its text is sent too, to prove that no "r"
    // slips through to the program afterwards.
    const HostEvent r = key(kKeyR, 0, 'r'), typedR = text("r");
    // Sent ahead of the stick's press with the same pad number, so that the router knows the pad
    // the button belongs to.
    const HostEvent padAdded = HostEvent::pad(Kind::PadAdded, 1);
    const HostEvent rightStick =
        HostEvent::padButton(1, static_cast<int>(PadButton::RightStick), true, 0);
    const struct Case {
        const char* what;
        Host host;
        bool offered;
        std::vector<HostEvent> events;
        std::vector<std::string> keys;
        std::vector<std::string> did;
        // Taking the game up does not end the offer by itself, so this is true in those rows. It
        // turns false where the program got input: after x and "x", the R that follows is typed as
        // "r".
        bool offeredAfter;
        bool help = false;
    } cases[] = {
        {"its key", Host::Window, true, {r, typedR}, {}, {"take up"}, true},
        {"the pad's right stick",
         Host::Window,
         true,
         {padAdded, rightStick},
         {},
         {"take up"},
         true},
        {"a move of the pointer first",
         Host::Window,
         true,
         {HostEvent::motion({40, 50}), r, typedR},
         {},
         {"take up"},
         true},
        {"the window's own keys first",
         Host::Window,
         true,
         {key(hid::kF9), r},
         {},
         {"mute", "take up"},
         true},
        {"not offered: the program's", Host::Window, false, {r, typedR}, {"r"}, {}, false},
        {"not offered: the pad's button does nothing",
         Host::Window,
         false,
         {padAdded, rightStick},
         {},
         {},
         false},
        {"a key first",
         Host::Window,
         true,
         {key(kKeyX), text("x"), r, typedR},
         {"x", "r"},
         {},
         false},
        {"a press first", Host::Window, true, {button(1, true), r, typedR}, {"r"}, {}, false},
        {"with Ctrl", Host::Window, true, {ctrl(kKeyR, 'r')}, {}, {}, true},
        {"under the help it puts the help away",
         Host::Window,
         true,
         {r, typedR},
         {},
         {"help away"},
         true,
         true},
        {"the page's", Host::Page, false, {r, typedR}, {"r"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RouterHost h(c.host);
        h.router.showHelp(c.help);
        // Set after the help and before the events, so a row can start with both: R then only puts
        // the help away, and the offer stands.
        h.router.offerLastGame(c.offered);
        h.play(c.events);
        EXPECT_EQ(h.keys(), c.keys);
        EXPECT_EQ(h.did, c.did);
        EXPECT_EQ(h.router.lastGameOffered(), c.offeredAfter);
    }
    // The fatal report ends at the key while nothing is offered.
    RouterHost h(Host::Window);
    // This router was never offered a game, so R must count as a plain key here and end the
    // report.
    EXPECT_TRUE(h.router.endsReport(r));
}

// The window's options screen takes every press but the keys that change nothing of the game, as
// the help does, and the program gets none of them; what it changes is the host's to make so. In
// the page its key is the program's.
TEST(InputRouter, TheOptionsScreenTakesThePressesAndThePageHasNone) {
    // Presses only, with no release. The number 4 must match the PadAdded event in the row that
    // uses it.
    const auto pad = [](PadButton b) {
        return HostEvent::padButton(4, static_cast<int>(b), true, 0);
    };
    const struct {
        const char* what;
        Host host;
        // The click's height is 5 + 7 * 9 + 3 = 71, which falls on the row for the keyboard
        // pointer; a change in the screen's layout would move it to another option.
        std::vector<HostEvent> events;
        std::vector<std::string> keys, did;
        bool openAfter;
        // In the pad's row A is pressed twice: with the screen open it sets the aspect and leaves
        // the mouse alone, after B has closed the screen it presses the left button, which gives
        // 1.
        int buttons = 0;  // the driver's, at the end
    } cases[] = {
        {"F3 opens it, Right sets the scale, x and its text go nowhere, F12 and F9 work",
         Host::Window,
         {key(hid::kF3), key(hid::kRight), key(kKeyX), text("x"), key(hid::kF12), key(hid::kF9)},
         {},
         {"options shown", "scale = 1", "screenshot", "mute"},
         true},
        {"Esc closes it and leaves nothing; the next key is the program's",
         Host::Window,
         {key(hid::kF3), key(hid::kEscape), key(kKeyX), text("x")},
         {"x"},
         {"options shown", "options away"},
         false},
        {"F3 closes it too; F1 shows the help in its place",
         Host::Window,
         {key(hid::kF3), key(hid::kF3), key(hid::kF3), key(hid::kF1)},
         {},
         {"options shown", "options away", "options shown", "options away", "help shown"},
         false},
        {"the pad's Guide opens it, the d-pad and A set the aspect, B closes it, A is the "
         "mouse's again",
         Host::Window,
         {HostEvent::pad(Kind::PadAdded, 4), pad(PadButton::Guide), pad(PadButton::DpadDown),
          pad(PadButton::A), pad(PadButton::B), pad(PadButton::A)},
         {},
         {"options shown", "aspect = square", "options away"},
         false,
         1},
        {"a click on a row changes it, the mouse's buttons stay up",
         Host::Window,
         {key(hid::kF3), HostEvent::mouseButton(1, true, {30, 5 + 7 * 9 + 3})},
         {},
         {"options shown", "pointer on", "keyboard-pointer = on"},
         true},
        {"F3 is the program's in the page", Host::Page, {key(hid::kF3)}, {scanKey(61)}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RouterHost h(c.host);
        // Nothing is set up beforehand: the rows open the screen with their own events, so the
        // opening is tested as well.
        h.play(c.events);
        EXPECT_EQ(h.keys(), c.keys);
        EXPECT_EQ(h.did, c.did);
        EXPECT_EQ(h.router.optionsOpen(), c.openAfter);
        EXPECT_EQ(h.mouse.buttons(), c.buttons);
    }
}

TEST(InputRouter, WatchingTheProgramGetsNothingAndUndoDoesNothing) {
    RouterHost h(Host::Window);
    std::vector<std::string> watched;
    // Typed keys are handed to this callback in place of the program's keyboard, which must stay
    // empty.
    h.router.watch([&](const std::string& k) { watched.push_back(k); });
    // One of each sort: a key with its text, a press, undo and a host key. Only the x is reported
    // and only the screenshot is carried out.
    h.play({key(kKeyX), text("x"), button(1, true), ctrl(kKeyZ, 'z'), key(hid::kF12)});
    EXPECT_TRUE(h.keys().empty());
    EXPECT_EQ(watched, std::vector<std::string>{"x"});
    EXPECT_EQ(h.mouse.buttons(), 0);
    EXPECT_EQ(h.did, std::vector<std::string>{"screenshot"});
}

TEST(InputRouter, ALookEndsAtAWakeAButtonChangeOrAPressThatMustWait) {
    RouterHost h(Host::Page);
    // The queue is filled directly and looked at by hand, since play() would run on until nothing
    // was left and hide where each look ends.
    h.waiting = {HostEvent::of(Kind::Wake), key(kKeyX), text("x")};
    h.router.pollStarts();
    PollTake took = h.router.look(h, true, h.now);
    // The wake alone was taken, yet it counts as input.
    EXPECT_TRUE(took.input);
    EXPECT_EQ(h.waiting.size(), 2u) << "the look went on after the wake";

    // A click whose press and release came together: the press ends one look, the release the
    // next; a press right after it waits, with what came after it, for the polls a release needs.
    h.waiting = {button(1, true), button(1, false), button(1, true), key(kKeyX), text("x")};
    // One row for each look. The five events shrink to 4 with the press and to 3 with the release;
    // the second press then waits for two looks, is taken by the fifth, and the last look takes
    // the key and its text together.
    const struct {
        size_t left;
        int buttons;
        // True only when a look stops at an event that may not be taken yet. Events left behind
        // after a button change do not count as held.
        bool held;
    } looks[] = {{4, 1, false}, {3, 0, false}, {3, 0, true},
                 {3, 0, true},  {2, 1, false}, {0, 1, false}};
    for (const auto& l : looks) {
        // The time handed to look() stays the same in all rounds, so it is the polls begun here,
        // not the clock, that let the waiting press through.
        h.router.pollStarts();
        took = h.router.look(h, true, h.now);
        EXPECT_EQ(h.waiting.size(), l.left);
        EXPECT_EQ(h.mouse.buttons(), l.buttons);
        EXPECT_EQ(took.held, l.held);
    }
    // Just one "x": the key and text left behind by the wake were replaced when the queue was
    // filled again.
    EXPECT_EQ(h.keys(), std::vector<std::string>{"x"});

    h.waiting = {HostEvent::of(Kind::Close)};
    // The close leaves look() as an exception, so a caller must be ready for a look that does not
    // return.
    EXPECT_THROW(h.router.look(h, true, h.now), QuitRequest);
}

TEST(InputRouter, APadUnpluggedLetsGoOfItsButtonsAtOnce) {
    RouterHost h(Host::Window);
    h.play({HostEvent::pad(Kind::PadAdded, 2),
            HostEvent::padButton(2, static_cast<int>(PadButton::A), true, 0)});
    // Stops the test here if the press never arrived, because the 0 checked at the end would then
    // prove nothing.
    ASSERT_EQ(h.mouse.buttons(), 1);
    h.waiting = {HostEvent::pad(Kind::PadRemoved, 2)};
    h.router.pollStarts();
    // A single look has to be enough: no release of the button is sent, and no further poll
    // follows in which it could be let go.
    h.router.look(h, true, h.now);
    EXPECT_EQ(h.mouse.buttons(), 0);
}

TEST(InputRouter, TheFatalReportEndsAtAKeyAPadsButtonOrTheClose) {
    const struct {
        const char* what;
        HostEvent event;
        bool ends;
        std::vector<std::string> did;
    } cases[] = {
        {"a key", key(kKeyX), true, {}},
        {"Esc", key(hid::kEscape), true, {}},
        {"a modifier", key(hid::kLeftCtrl), false, {}},
        {"a repeat", key(kKeyX, keymod::kRepeat), false, {}},
        {"F12 works", key(hid::kF12), false, {"screenshot"}},
        {"Alt+Enter works", key(hid::kReturn, keymod::kAlt), false, {"full screen"}},
        {"F1 does nothing", key(hid::kF1), false, {}},
        {"undo does nothing", ctrl(kKeyZ, 'z'), false, {}},
        {"a pad's button", HostEvent::padButton(2, 0, true, 0), true, {}},
        {"its release", HostEvent::padButton(2, 0, false, 0), false, {}},
        {"a click", button(1, true), false, {}},
        {"the close", HostEvent::of(Kind::Close), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RouterHost h(Host::Window);
        // The event is given to the router directly, without a queue or a poll. A close is
        // answered with true here, where look() would throw, and the pad's button counts although
        // no pad was announced.
        EXPECT_EQ(h.router.endsReport(c.event), c.ends);
        // A host key can be carried out without ending the report: F12 gives false together with
        // its note.
        EXPECT_EQ(h.did, c.did);
        EXPECT_TRUE(h.keys().empty());
        EXPECT_EQ(h.mouse.buttons(), 0);
    }
}

TEST(InputRouter, ACodeAskedForTakesTypingAPasteAndItsKeys) {
    using Answer = InputRouter::CodeAnswer;
    RouterHost h(Host::Window);
    // One prompt serves the whole test, so the typed text builds up from call to call and the
    // order of the calls matters.
    CodePrompt prompt;
    // Never set back between the calls, so the check below tells only that at least one of them
    // reported a change.
    bool changed = false;
    auto give = [&](const HostEvent& e) { return h.router.takeForCode(e, prompt, &changed); };
    // The key down adds nothing by itself; the x comes with the text after it. The keypad's digit
    // works the other way round: the key gives it and the text is dropped.
    EXPECT_EQ(give(key(kKeyX)), Answer::None);
    EXPECT_EQ(give(text("x")), Answer::None);
    EXPECT_EQ(give(key(hid::kKeypad1)), Answer::None);
    EXPECT_EQ(give(text("1")), Answer::None) << "the keypad's echo";
    // Ctrl+V adds the clipboard's text, and the Backspace after it takes off one character: "x1"
    // becomes "x1ab-12", then "x1ab-1".
    EXPECT_EQ(give(ctrl(25, 'v')), Answer::None);
    EXPECT_EQ(give(key(hid::kBackspace)), Answer::None);
    EXPECT_EQ(give(key(hid::kF12)), Answer::None);
    EXPECT_EQ(give(key(hid::kF1)), Answer::None);
    EXPECT_EQ(prompt.typed, "x1ab-1");
    EXPECT_TRUE(changed);
    // F1 left no "help shown": the help stays away while a code is asked for.
    EXPECT_EQ(h.did, std::vector<std::string>{"screenshot"});
    // Enter with Alt must not hand in the code; only the plain Enter of the next call does.
    EXPECT_EQ(give(key(hid::kReturn, keymod::kAlt)), Answer::None);
    EXPECT_EQ(give(key(hid::kKeypadEnter)), Answer::Given);
    // The router still answers after the code was given, so it is for the caller to stop asking at
    // the first answer other than None.
    EXPECT_EQ(give(key(hid::kEscape)), Answer::GaveUp);
    // A close is an answer here and is not thrown as QuitRequest.
    EXPECT_EQ(give(HostEvent::of(Kind::Close)), Answer::GaveUp);
    EXPECT_TRUE(h.keys().empty());
}

}  // namespace
}  // namespace gx
