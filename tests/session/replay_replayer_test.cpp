// A replay for undo cuts long gaps without input to a few polls and gives only the first two and
// the last of a run of pointer moves; the program must end up exactly where the full session
// leaves it. Seeded random sessions of every kind of input a window gives (clicks, drags, key
// bursts, castling answers, new games, long idle spells, the clock's seconds) are played three
// ways: by the headless runner from the lines a recording would hold, by the session's replay of
// every poll, and by its cut replay. The program's whole state must come out the same.
//
// An undo or a redo replays from the latest checkpoint the timeline leads to. The same sessions,
// with Ctrl+Z and Ctrl+Y at random points, are played live through the program's own run of
// games with checkpoints and without (every replay from power-on), and the timeline they leave
// is played whole by the headless runner: the program, and the steps marked, must come out the
// same. And an edit must cost what it takes back, not the game so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "game/shell/game.h"
#include "headless_run.h"
#include "host/headless/script_host.h"
#include "host/replay/replayer.h"
#include "machine/errors.h"
#include "machine/pc.h"
#include "program.h"
#include "support/scripts.h"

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

// The session's lines, the program stopped at poll `stop` (by default the one after the last
// entry).
std::vector<ScriptCommand> asScript(const std::vector<PollEntry>& entries, int64_t stop = -1) {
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
    // The runner ends the program at the poll its last wait reaches.
    c.kind = ScriptCommand::Kind::Wait;
    c.polls = stop < 0 ? 1 : static_cast<int>(stop - at);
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
Played byScript(const std::vector<PollEntry>& entries, int64_t stop = -1) {
    std::ostringstream console;
    Pc pc(Files(GX_DATA_DIR), {.console = &console});
    ScriptHost host(std::make_unique<ScriptList>(asScript(entries, stop)), 0, pc.screen,
                    pc.keyboard, pc.mouse, pc.virtualClock, pc.fm);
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

// What a live host does at a poll: give input, or take back or put back as Ctrl+Z and Ctrl+Y do.
struct Action {
    enum Kind { Input, Undo, Redo } kind = Input;
    int64_t gap = 1;  // the polls since the action before (since the start for the first)
    std::vector<ScriptCommand> commands;
};

// The session's entries with bursts of undos, then maybe redos, after some of them.
std::vector<Action> withEdits(const std::vector<PollEntry>& entries, uint32_t seed) {
    std::mt19937 rng(seed * 7919u);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Action> plan;
    int64_t at = 0;
    for (const PollEntry& e : entries) {
        plan.push_back({Action::Input, e.poll - at, e.commands});
        at = e.poll;
        if (pick(0, 11) != 0) continue;
        // A still spell or not before each edit, and the session goes on after them.
        auto gap = [&] { return pick(0, 3) > 0 ? pick(1, 6) : pick(7, 90); };
        for (int n = pick(1, 4); n > 0; --n) plan.push_back({Action::Undo, gap(), {}});
        if (pick(0, 1))
            for (int n = pick(1, 3); n > 0; --n) plan.push_back({Action::Redo, gap(), {}});
        plan.push_back({Action::Input, gap(), {}});  // a poll that only passes
    }
    return plan;
}

// Plays a plan live, as the window would, and stops the program at the poll after its last
// action, keeping what the program held there. As the window's recorder, it writes a change of
// the clock alone down only with the next input, for the poll it came at, and not at all when
// an edit starts a replay first.
class LivePlayer : public Pacer {
  public:
    LivePlayer(std::vector<Action> plan, Replayer& replayer, Pc& pc)
        : plan_(std::move(plan)), replayer_(replayer), pc_(pc) {
        due_ = plan_.empty() ? 1 : plan_[0].gap;
    }
    void setGame(const Game* game) { game_ = game; }
    // A replay hands the program over: the live side goes on from what it gave.
    void takeOver(const InputState& s) {
        buttons_ = s.buttons;
        std::ostringstream out;
        out << s.x << ',' << s.y << ',' << s.buttons << ','
            << (s.clock ? clockText(*s.clock) : std::string("-")) << ' ';
        takenOver_ += out.str();
    }

    void poll() override {
        ++polls_;
        while (--due_ <= 0) {
            if (next_ == plan_.size()) {
                final_ = stateOf(*game_, pc_);
                stoppedAt_ = replayer_.pollNumber();
                // The clock the program has, on the timeline too.
                writeClocks();
                throw Stop{};
            }
            const Action& a = plan_[next_++];
            due_ = next_ < plan_.size() ? plan_[next_].gap : 1;
            ++due_;  // the loop's test counts this poll again
            try {
                if (a.kind == Action::Undo) replayer_.undo();
                if (a.kind == Action::Redo) replayer_.redo();
            } catch (const RestartRequest&) {
                clocks_.clear();
                throw;
            }
            const bool clockAlone =
                a.commands.size() == 1 && a.commands[0].kind == ScriptCommand::Kind::Clock;
            if (!a.commands.empty() && !clockAlone) writeClocks();
            for (const ScriptCommand& c : a.commands) {
                giveInput(c, pc_.keyboard, pc_.mouse, pc_.virtualClock, buttons_);
                if (clockAlone)
                    clocks_.push_back({c, polls_});
                else
                    replayer_.addInput(c);
            }
        }
    }
    void animationFrame() override {}

    State final_;
    int64_t stoppedAt_ = 0;  // on the timeline
    std::string takenOver_;  // what each replay handed over

  private:
    void writeClocks() {
        for (const auto& [c, at] : clocks_) replayer_.addInput(c, polls_ - at);
        clocks_.clear();
    }

    std::vector<Action> plan_;
    size_t next_ = 0;
    int64_t due_ = 1;
    int64_t polls_ = 0;
    std::vector<std::pair<ScriptCommand, int64_t>> clocks_;  // not yet written, and their polls
    int buttons_ = 0;
    const Game* game_ = nullptr;
    Replayer& replayer_;
    Pc& pc_;
};

// The polls of the timeline's entries, each with a * when it is a step.
std::string shownSteps(const InputHistory& h) {
    std::ostringstream out;
    for (const PollEntry& e : h.entries()) out << e.poll << (e.step ? "* " : " ");
    out << "end " << h.end();
    return out.str();
}

struct PlayedLive {
    State state;
    std::vector<PollEntry> timeline;  // what the session's edits left
    int64_t stoppedAt = 0;
    std::string steps;
    std::string takenOver;
    int64_t replayedPolls = 0;
    size_t checkpoints = 0;
    int fromPowerOn = 0;  // the replays that began at power-on
};

// Plays the plan through runGames, as the programs do, with checkpoints or every replay from
// power-on.
PlayedLive playLive(const std::vector<Action>& plan, bool checkpoints) {
    std::ostringstream console;
    Pc pc(Files(GX_DATA_DIR), {.console = &console});
    Replayer replayer(pc);
    LivePlayer live(plan, replayer, pc);
    replayer.setLive(live, [&live](const InputState& s) { live.takeOver(s); });
    pc.attach(replayer);
    GameHooks hooks = replayerHooks(replayer);
    hooks.inPlay = [&, inner = hooks.inPlay](const Game* game) {
        inner(game);
        if (!checkpoints) replayer.setProgramCopier(nullptr);
        live.setGame(game);
    };
    PlayedLive p;
    hooks.beginReplay = [&p, inner = hooks.beginReplay] {
        std::shared_ptr<const Game> from = inner();
        p.fromPowerOn += from == nullptr;
        return from;
    };
    EXPECT_THROW(runGames(pc, hooks, nullptr), Stop);
    p.state = live.final_;
    p.stoppedAt = live.stoppedAt_;
    p.takenOver = live.takenOver_;
    p.timeline = replayer.history().entries();
    p.steps = shownSteps(replayer.history());
    p.replayedPolls = replayer.replayedPolls();
    p.checkpoints = replayer.checkpoints();
    return p;
}

TEST(ReplayForUndo, UndoAndRedoFromCheckpointsLeaveTheProgramAsReplaysFromPowerOn) {
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        const std::vector<Action> plan = withEdits(randomSession(seed, 150), seed);
        const PlayedLive checkpointed = playLive(plan, true);
        const PlayedLive powerOn = playLive(plan, false);
        EXPECT_TRUE(checkpointed.state == powerOn.state) << "the program differs";
        EXPECT_EQ(checkpointed.steps, powerOn.steps);
        EXPECT_EQ(checkpointed.takenOver, powerOn.takenOver);
        EXPECT_LE(checkpointed.checkpoints, Replayer::kCheckpoints);
        // The timeline the edits left, played whole to where the live session stopped.
        const Played whole = byScript(checkpointed.timeline, checkpointed.stoppedAt);
        EXPECT_TRUE(whole.stopped);
        EXPECT_TRUE(checkpointed.state == whole.state) << "the timeline played whole differs";
        EXPECT_LE(checkpointed.replayedPolls, powerOn.replayedPolls);
    }
}

// An action of script lines, `gap` polls after the one before.
Action lines(int64_t gap, std::initializer_list<const char*> commands) {
    Action a{Action::Input, gap, {}};
    for (const char* c : commands) a.commands.push_back(test::command(c));
    return a;
}

// Where a replay from a checkpoint could go wrong and the random sessions seldom go: each ends
// with its edit, so that the program is stopped where the replay hands it over.
TEST(ReplayForUndo, ReplaysFromCheckpointsInTheCornersOfATimeline) {
    const Action undo{Action::Undo, 2, {}};
    auto then = [](std::vector<Action> plan, std::initializer_list<Action> more) {
        plan.insert(plan.end(), more);
        return plan;
    };
    // Knight g1-f3.
    const std::vector<Action> knight = {
        lines(1, {"clock 12:00:01"}),
        lines(1, {"move 522 170"}),
        lines(2, {"down left"}),
        lines(2, {"up"}),
        lines(2, {"move 482 130"}),
        lines(2, {"down right"}),
        lines(2, {"up"}),
    };
    // Then rook a1-a3, refused (its own pawn blocks it).
    const std::vector<Action> knightThenRefusal =
        then(knight, {lines(2, {"move 282 170"}), lines(2, {"down left"}), lines(2, {"up"}),
                      lines(2, {"move 282 130"}), lines(2, {"down right"}), lines(2, {"up"})});
    // Then king e1-g1 with the right button held through the prompt, which reads one key a
    // poll: it is answered by the last of a burst, two polls after the burst came.
    const std::vector<Action> castlingByABurst =
        then(knight, {lines(2, {"move 442 170"}), lines(2, {"down left"}), lines(2, {"up"}),
                      lines(2, {"move 522 170"}), lines(2, {"down right"}),
                      lines(3, {"key x", "key 5", "key y"})});
    struct Case {
        const char* what;
        std::vector<Action> plan;
    };
    const std::vector<Case> cases = {
        {"a refusal after the checkpoint, the clock moved on since",
         then(knightThenRefusal, {lines(5, {"clock 12:00:09"}), lines(1, {"move 442 30"}),
                                  lines(1, {"key n"}), undo})},
        {"a checkpoint polls after the last entry kept",
         then(castlingByABurst, {lines(1, {"up"}), lines(9, {"key n"}), undo})},
        {"a clock given before the checkpoint written down after it",
         then(castlingByABurst,
              {lines(1, {"clock 12:00:04"}), lines(3, {"up"}), lines(9, {"key n"}), undo})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayedLive checkpointed = playLive(c.plan, true);
        const PlayedLive powerOn = playLive(c.plan, false);
        EXPECT_TRUE(checkpointed.state == powerOn.state) << "the program differs";
        EXPECT_EQ(checkpointed.steps, powerOn.steps);
        EXPECT_EQ(checkpointed.takenOver, powerOn.takenOver);
        EXPECT_LT(checkpointed.replayedPolls, powerOn.replayedPolls);
        const Played whole = byScript(checkpointed.timeline, checkpointed.stoppedAt);
        EXPECT_TRUE(checkpointed.state == whole.state) << "the timeline played whole differs";
    }
}

// The knights out and back, each move a left click on the piece and a right click on its target,
// two polls between commands (as the benchmark game); `after` follows each move.
std::vector<Action> knightMoves(int moves, const std::vector<Action::Kind>& after) {
    static const int knights[8][4] = {{6, 7, 5, 5}, {6, 0, 5, 2}, {1, 7, 2, 5}, {1, 0, 2, 2},
                                      {5, 5, 6, 7}, {5, 2, 6, 0}, {2, 5, 1, 7}, {2, 2, 1, 0}};
    auto at = [](int col, int row) {
        ScriptCommand c;
        c.kind = ScriptCommand::Kind::Move;
        c.x = 2 * (131 + 20 * col + 10);
        c.y = 20 + 20 * row + 10;
        return c;
    };
    auto button = [](ScriptCommand::Kind kind, int buttons) {
        ScriptCommand c;
        c.kind = kind;
        c.buttons = buttons;
        return c;
    };
    std::vector<Action> plan;
    for (int m = 0; m < moves; ++m) {
        const int* k = knights[m % 8];
        for (const ScriptCommand& c :
             {at(k[0], k[1]), button(ScriptCommand::Kind::Down, 1),
              button(ScriptCommand::Kind::Up, 0), at(k[2], k[3]),
              button(ScriptCommand::Kind::Down, 2), button(ScriptCommand::Kind::Up, 0)})
            plan.push_back({Action::Input, 2, {c}});
        for (Action::Kind kind : after) plan.push_back({kind, 2, {}});
    }
    return plan;
}

// The steps marked on a timeline.
int64_t stepsIn(const std::vector<PollEntry>& timeline) {
    return std::count_if(timeline.begin(), timeline.end(),
                         [](const PollEntry& e) { return e.step; });
}

// Long sessions of edits, played live with checkpoints: the program must stand where the
// timeline they leave, played whole, brings it, and the replays must cost about what each edit
// takes back (a move: 12 polls on the timeline, fewer replayed).
TEST(ReplayForUndo, AnEditCostsWhatItTakesBackNotTheGameSoFar) {
    const int moves = 200;
    struct Case {
        const char* what;
        std::vector<Action> plan;
        int64_t mostReplayedPolls;
    };
    std::vector<Action> backAndForth = knightMoves(moves, {});
    for (Action::Kind kind : {Action::Undo, Action::Redo})
        for (int m = 0; m < moves; ++m) backAndForth.push_back({kind, 3, {}});
    const std::vector<Case> cases = {
        // Without checkpoints each replay would run from the start: 200 moves * 2 replays of
        // 100 moves on average.
        {"each move taken back and put back at once",
         knightMoves(moves, {Action::Undo, Action::Redo}), moves * 2 * 12},
        // Undo after undo starts from the checkpoints the replay before left close by; redo
        // from those a redo before left.
        {"every move taken back one at a time, then every one put back", backAndForth,
         moves * 2 * 12 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PlayedLive edited = playLive(c.plan, true);
        const Played whole = byScript(edited.timeline, edited.stoppedAt);
        EXPECT_TRUE(edited.state == whole.state);
        EXPECT_EQ(stepsIn(edited.timeline), moves);
        EXPECT_LE(edited.checkpoints, Replayer::kCheckpoints);
        EXPECT_LT(edited.replayedPolls, c.mostReplayedPolls);
        // Back to the first move too from the program's start, which is never thinned away.
        EXPECT_EQ(edited.fromPowerOn, 0);
    }
}

}  // namespace
}  // namespace gx
