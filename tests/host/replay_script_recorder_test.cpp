// --record and F12 without a window: a recorded session replayed by the headless runner gives
// the program the same inputs at the same polls; key names for every key the window gives;
// screenshot names and scaling.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "host/headless/headless_host.h"
#include "host/replay/script.h"
#include "host/replay/script_recorder.h"
#include "host/shared/key_names.h"
#include "host/shared/screenshot.h"
#include "machine/errors.h"
#include "support/scripts.h"

namespace gx {
namespace {

// What the window gave the program in one poll: the pointer (picture pixels; none when x < 0),
// the buttons held, the keys typed.
struct PollInput {
    int x = -1, y = -1;
    int buttons = 0;
    std::vector<std::string> keys;
};

// What the program finds after a poll: the driver's state and the keys waiting.
struct Seen {
    int x, y, buttons;
    std::vector<std::string> keys;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    out << "(" << s.x << "," << s.y << " buttons " << s.buttons << " keys";
    for (const std::string& k : s.keys) out << " [" << k << "]";
    return out << ")";
}

Seen take(MouseDriver& mouse, Keyboard& keyboard) {
    Seen s{mouse.x(), mouse.y(), mouse.buttons(), {}};
    for (std::string k = keyboard.pop(); !k.empty(); k = keyboard.pop()) s.keys.push_back(k);
    return s;
}

// Feeds the polls to a driver and keyboard as the window does, recording them.
std::vector<Seen> liveSession(const std::vector<PollInput>& polls, std::ostream& script) {
    MouseDriver mouse;
    Keyboard keyboard;
    test::StreamSink sink(script);
    ScriptRecorder recorder(sink);
    std::vector<Seen> seen;
    for (const PollInput& p : polls) {
        if (p.x >= 0) mouse.hostMotion(p.x, p.y);
        mouse.hostButtons(p.buttons);
        for (const std::string& k : p.keys) {
            recorder.key(k);
            keyboard.push(k);
        }
        recorder.endPoll(p.x, p.y, p.buttons);
        seen.push_back(take(mouse, keyboard));
    }
    recorder.finish();
    return seen;
}

// Replays a script headless; what the program finds after each poll, up to the poll that ends
// it.
std::vector<Seen> replay(const std::string& text, size_t* pollsBeforeEnd) {
    std::istringstream in(text);
    std::string error;
    std::vector<ScriptCommand> script = test::parseScript(in, &error);
    EXPECT_EQ(error, "");
    Screen screen;
    Keyboard keyboard;
    MouseDriver mouse;
    VirtualClock clock;
    FmPorts fm;
    // The gap given on the command line is overruled by the recording's own.
    HeadlessHost host(std::make_unique<ScriptList>(std::move(script)), 20, screen, keyboard, mouse,
                      clock, fm);
    std::vector<Seen> seen;
    try {
        for (int i = 0; i < 10000; ++i) {
            host.poll();
            seen.push_back(take(mouse, keyboard));
        }
    } catch (const QuitRequest&) {
    }
    *pollsBeforeEnd = seen.size();
    return seen;
}

TEST(SessionRecording, ReplayGivesTheSameInputsAtTheSamePolls) {
    const std::string ae = "\xc3\xa4";  // ä, through the window's text input
    const std::vector<std::vector<PollInput>> sessions = {
        // Nothing but time.
        {{}, {}, {}},
        // Inputs from the first poll on; a click over two polls; the pointer still for a while.
        {{100, 50, 0, {}},
         {100, 50, 1, {}},
         {100, 50, 0, {}},
         {},
         {},
         {150, 60, 0, {"5"}},
         {150, 60, 0, {}}},
        // Both buttons, then one of them let go while the other stays down; keys of every
        // kind, several in one poll; the pointer at the picture's edges.
        {{},
         {0, 0, 2, {}},
         {319, 199, 3, {}},
         {319, 199, 1, {}},
         {319, 199, 0, {std::string("\0H", 2), "\r", "\x1b", "\b", "\t", " ", ae, "#", "Q"}},
         {5, 5, 2, {"n", "y"}},
         {5, 5, 0, {}},
         {}},
        // Motion during the very first poll, and the last poll bringing input.
        {{10, 10, 0, {}}, {}, {20, 20, 0, {"\x1b"}}},
    };
    for (size_t i = 0; i < sessions.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "session " << i);
        std::ostringstream script;
        const std::vector<Seen> live = liveSession(sessions[i], script);
        size_t polls = 0;
        const std::vector<Seen> replayed = replay(script.str(), &polls);
        SCOPED_TRACE(script.str());
        // The replay ends at the poll after the last one the program saw.
        EXPECT_EQ(polls, live.size());
        EXPECT_EQ(replayed, live);
        EXPECT_NE(script.str().find("\ngap 0\nwait "), std::string::npos);
    }
}

TEST(SessionRecording, AKeyBufferFullInTheWindowIsFullInTheReplay) {
    // Sixteen keys in one poll: the PC's buffer takes fifteen, in the window and in the replay.
    std::vector<std::string> keys;
    for (char c = 'a'; c < 'a' + 16; ++c) keys.push_back(std::string(1, c));
    std::ostringstream script;
    const std::vector<Seen> live = liveSession({{}, {100, 100, 0, keys}, {}}, script);
    ASSERT_EQ(live[1].keys.size(), Keyboard::kCapacity);
    size_t polls = 0;
    EXPECT_EQ(replay(script.str(), &polls), live);
}

TEST(KeyNames, EveryKeyTheWindowGivesHasANameThatReadsBack) {
    std::vector<std::string> texts = {"\r", "\x1b", "\b", "\t", " ", "a", "Z", "5", "#", "~"};
    for (int code : {72, 80, 75, 77, 71, 79, 73, 81, 82, 83, 133, 134})
        texts.push_back(scanKey(code));
    for (int f = 59; f <= 68; ++f) texts.push_back(scanKey(f));
    // Characters beyond ASCII, of two, three and four bytes.
    texts.insert(texts.end(), {"\xc3\xa4", "\xc3\x9f", "\xe2\x82\xac", "\xf0\x9f\x98\x80"});
    std::set<std::string> names;
    for (const std::string& t : texts) {
        SCOPED_TRACE(::testing::Message() << "key text of " << t.size() << " bytes");
        const std::optional<std::string> name = nameForKeyText(t);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->find(' '), std::string::npos) << *name;
        EXPECT_TRUE(names.insert(*name).second) << *name << " names two keys";
        EXPECT_EQ(keyTextForName(*name), t) << *name;
    }
    EXPECT_EQ(nameForKeyText("\xc3\xa4"), "U+00E4");
    EXPECT_EQ(nameForKeyText("\xf0\x9f\x98\x80"), "U+1F600");
    EXPECT_EQ(keyTextForName("u+20ac"), "\xe2\x82\xac");
}

TEST(KeyNames, MalformedCharactersHaveNoName) {
    for (const char* bad : {"U+", "U+12", "U+110000", "U+D800", "U+001F", "U+12G4", "U+-041"})
        EXPECT_FALSE(keyTextForName(bad)) << bad;
    // Overlong, cut short, a surrogate, a lone continuation byte, two characters.
    for (const char* bad : {"\xc0\xa4", "\xe2\x82", "\xed\xa0\x80", "\x80", "\xc3\xa4\xc3\xa4"})
        EXPECT_FALSE(nameForKeyText(bad));
}

TEST(Screenshot, NamedByDateAndTimeAndNeverTwice) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 20;
    when.tm_hour = 22;
    when.tm_min = 5;
    when.tm_sec = 9;
    std::set<std::string> taken;
    auto isTaken = [&](const std::string& n) { return taken.count(n) > 0; };
    const std::string first = screenshotName(when, isTaken);
    EXPECT_EQ(first, "gambolix-2026-12-20-220509.png");
    taken.insert(first);
    const std::string second = screenshotName(when, isTaken);
    EXPECT_EQ(second, "gambolix-2026-12-20-220509-2.png");
    taken.insert(second);
    EXPECT_EQ(screenshotName(when, isTaken), "gambolix-2026-12-20-220509-3.png");
}

}  // namespace
}  // namespace gx
