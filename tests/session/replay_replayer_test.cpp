// A replay for undo cuts long gaps without input to a few polls and gives only the first two and
// the last of a run of pointer moves; the program must end up exactly where the full session
// leaves it. Seeded random sessions of every kind of input a window gives (clicks, drags, key
// bursts, castling answers, new games, long idle spells, the clock's seconds) are played three
// ways: by the headless runner from the lines a recording would hold, by the session's replay of
// every poll, and by its cut replay. The program's whole state must come out the same.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "game/shell/game.h"
#include "host/headless/headless_host.h"
#include "host/replay/replayer.h"
#include "machine/errors.h"
#include "machine/pc.h"

namespace gx {
namespace {

struct Stop {};

// The live host after a replay: the program is stopped at its first poll.
class StopAtPoll : public Pacer {
  public:
    void poll() override { throw Stop{}; }
    void animationFrame() override {}
};

// Everything the program holds that a player could see or that a later input could meet; the
// title message's age only as the text it leads to.
struct State {
    std::vector<uint8_t> pixels;
    std::vector<int> numbers;
    std::vector<std::string> texts;
    bool operator==(const State&) const = default;
};

State stateOf(const Game& g, const Pc& pc) {
    State s;
    s.pixels.assign(pc.screen.pixels().begin(), pc.screen.pixels().end());
    for (const Rgb6& c : pc.screen.palette()) s.pixels.insert(s.pixels.end(), {c.r, c.g, c.b});
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r) s.numbers.push_back(g.board[c][r]);
    s.numbers.insert(s.numbers.end(),
                     {g.cursorCol, g.cursorRow, g.fromCol, g.fromRow, g.heldPiece, g.castleDone[1],
                      g.castleDone[2], g.moveRefused, g.mouseButtons, g.mouseX, g.mouseY, g.drawCol,
                      g.drawRow, pc.mouse.x(), pc.mouse.y(), pc.mouse.buttons(),
                      pc.mouse.visibility(), static_cast<int>(pc.keyboard.waiting())});
    s.texts = {g.heldPieceName, g.heldPlayer, g.lastKey, g.titleText, g.messageTime, g.pictureName};
    return s;
}

// A session as a window would record it, from a seed.
std::vector<PollEntry> randomSession(uint32_t seed, int inputs) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<PollEntry> entries;
    int64_t poll = 0;
    int buttons = 0;
    int clockSecond = 12 * 3600;
    auto entry = [&](int64_t gap) -> PollEntry& {
        poll += gap;
        entries.push_back({poll, {}, false});
        return entries.back();
    };
    auto command = [](ScriptCommand::Kind k) {
        ScriptCommand c;
        c.kind = k;
        return c;
    };
    auto move = [&](PollEntry& e) {
        ScriptCommand c = command(ScriptCommand::Kind::Move);
        // Mostly over the board, sometimes anywhere.
        if (pick(0, 4) > 0) {
            c.x = 2 * (131 + pick(0, 159));
            c.y = 20 + pick(0, 159);
        } else {
            c.x = pick(0, 639);
            c.y = pick(0, 199);
        }
        e.commands.push_back(c);
    };
    auto clock = [&](PollEntry& e) {
        clockSecond += pick(1, 3);
        ScriptCommand c = command(ScriptCommand::Kind::Clock);
        c.time = {clockSecond / 3600, clockSecond / 60 % 60, clockSecond % 60, pick(0, 99)};
        e.commands.insert(e.commands.begin(), c);
    };
    const std::vector<std::string> keys = {"e", "5", "q", "n", "y",        "\r",
                                           "x", "N", "Y", " ", scanKey(72)};
    clock(entry(1));
    for (int i = 0; i < inputs; ++i) {
        // Gaps as a window's polls come: mostly a frame, sometimes a long still spell.
        const int64_t gap = pick(0, 9) < 6 ? 1 : pick(0, 3) > 0 ? pick(2, 12) : pick(13, 400);
        PollEntry& e = entry(gap);
        if (pick(0, 5) == 0) clock(e);
        switch (pick(0, 9)) {
            case 0:
            case 1:
            case 2:
            case 3:  // the pointer moving
                move(e);
                break;
            case 4:
            case 5: {  // a button goes down or all go up, maybe with a move
                if (pick(0, 1)) move(e);
                if (buttons != 0 && pick(0, 2) > 0) {
                    e.commands.push_back(command(ScriptCommand::Kind::Up));
                    buttons = 0;
                } else {
                    ScriptCommand c = command(ScriptCommand::Kind::Down);
                    c.buttons = pick(0, 5) == 0 ? 3 : pick(1, 2);
                    buttons |= c.buttons;
                    e.commands.push_back(c);
                }
                break;
            }
            case 6:
            case 7:
            case 8: {  // a key, now and then a burst of them
                const int n = pick(0, 7) == 0 ? pick(2, 17) : 1;
                for (int k = 0; k < n; ++k) {
                    ScriptCommand c = command(ScriptCommand::Kind::Key);
                    c.key = keys[static_cast<size_t>(pick(0, static_cast<int>(keys.size()) - 1))];
                    e.commands.push_back(c);
                }
                break;
            }
            default:  // the clock alone
                if (e.commands.empty()) clock(e);
                break;
        }
        if (e.commands.empty()) move(e);
    }
    return entries;
}

std::vector<ScriptCommand> asScript(const std::vector<PollEntry>& entries) {
    std::vector<ScriptCommand> script;
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Gap;
    script.push_back(c);
    int64_t at = 0;
    for (const PollEntry& e : entries) {
        c.kind = ScriptCommand::Kind::Wait;
        c.polls = static_cast<int>(e.poll - at);
        at = e.poll;
        script.push_back(c);
        script.insert(script.end(), e.commands.begin(), e.commands.end());
    }
    // The runner ends the program at the poll its last wait reaches: the one after the last.
    c.kind = ScriptCommand::Kind::Wait;
    c.polls = 1;
    script.push_back(c);
    return script;
}

struct Played {
    State state;
    bool stopped = false;  // false: the program ended by itself first
    int64_t polls = 0;
};

// Plays the session by replay (every poll, or cut) to the poll after its last entry.
Played byReplay(const std::vector<PollEntry>& entries, bool everyPoll) {
    std::ostringstream console;
    Pc pc(Files(GX_DATA_DIR), {.console = &console});
    Replayer session(pc);
    StopAtPoll stop;
    session.setLive(stop, nullptr);
    session.replayEveryPoll(everyPoll);
    InputHistory& h = session.history();
    for (const PollEntry& e : entries)
        for (const ScriptCommand& c : e.commands) h.add(e.poll, c);
    pc.attach(session);
    session.beginReplay();
    Game game(pc.machine());
    Played p;
    try {
        game.run();
    } catch (const Stop&) {
        p.stopped = true;
    }
    p.state = stateOf(game, pc);
    p.polls = session.replayedPolls();
    return p;
}

// Plays the lines a recording of it would hold with the headless runner.
Played byScript(const std::vector<PollEntry>& entries) {
    std::ostringstream console;
    Pc pc(Files(GX_DATA_DIR), {.console = &console});
    HeadlessHost host(std::make_unique<ScriptList>(asScript(entries)), 0, pc.screen, pc.keyboard,
                      pc.mouse, pc.virtualClock, pc.fm);
    pc.attach(host);
    Game game(pc.machine());
    Played p;
    try {
        game.run();
    } catch (const QuitRequest&) {
        p.stopped = true;
    }
    p.state = stateOf(game, pc);
    return p;
}

TEST(ReplayForUndo, ACutReplayLeavesTheProgramAsTheWholeSessionDoes) {
    int64_t full = 0, cut = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        const std::vector<PollEntry> session = randomSession(seed, 150);
        const Played script = byScript(session);
        const Played every = byReplay(session, true);
        const Played fast = byReplay(session, false);
        EXPECT_EQ(script.stopped, every.stopped);
        EXPECT_TRUE(every.state == script.state) << "the replay of every poll differs";
        EXPECT_EQ(fast.stopped, every.stopped);
        EXPECT_TRUE(fast.state == every.state) << "the cut replay differs";
        full += every.polls;
        cut += fast.polls;
    }
    // What the cutting is for.
    EXPECT_LT(cut * 3, full);
}

}  // namespace
}  // namespace gx
