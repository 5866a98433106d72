// --record without a window: a session the recorder wrote down, replayed by the headless runner,
// gives the program the same inputs at the same polls.
#include <gtest/gtest.h>

#include <sstream>

#include "host/headless/script_host.h"
#include "host/replay/script.h"
#include "host/replay/script_recorder.h"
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
    ScriptHost host(std::make_unique<ScriptList>(std::move(script)), 20, screen, keyboard, mouse,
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
    ASSERT_EQ(live[1].keys.size(), 15u);
    size_t polls = 0;
    EXPECT_EQ(replay(script.str(), &polls), live);
}

}  // namespace
}  // namespace gx

namespace gx {
namespace {

// The clock's text changing in the session's last still spell, after its last input (a title
// message running out): the replay reads the same times at the same polls, to the end.
TEST(SessionRecording, TheClockOfTheLastStillSpellReachesTheReplay) {
    const TimeOfDay times[] = {{10, 0, 0, 10}, {10, 0, 0, 20}, {10, 0, 0, 70}, {10, 0, 0, 80}};
    std::ostringstream script;
    {
        test::StreamSink sink(script);
        ScriptRecorder recorder(sink);
        recorder.endPoll(100, 50, 0, &times[0]);  // input
        for (int i = 1; i < 4; ++i) recorder.endPoll(100, 50, 0, &times[i]);
        recorder.finish();
    }
    std::istringstream in(script.str());
    std::string error;
    Screen screen;
    Keyboard keyboard;
    MouseDriver mouse;
    VirtualClock clock;
    FmPorts fm;
    ScriptHost host(std::make_unique<ScriptList>(test::parseScript(in, &error)), 20, screen,
                    keyboard, mouse, clock, fm);
    ASSERT_EQ(error, "");
    std::vector<int> hundredths;
    try {
        for (int i = 0; i < 100; ++i) {
            host.poll();
            hundredths.push_back(clock.now().hundredths);
        }
    } catch (const QuitRequest&) {
    }
    SCOPED_TRACE(script.str());
    // The shown second changes at poll 3 (.70 rounds up); the replay sees it there too.
    ASSERT_EQ(hundredths.size(), 4u);
    EXPECT_EQ(hundredths[0], 10);
    EXPECT_EQ(hundredths[2], 70);
    EXPECT_EQ(hundredths[3], 70);
}

}  // namespace
}  // namespace gx
