// Undo, redo and resume replay the game in play: from its start when no checkpoint is held (a
// resume; every undo before there were checkpoints), else from the latest checkpoint. The
// session replayed here is what the window records of a person playing: for each move the
// pointer travels to the piece a poll a frame, rests, the left button goes down and up, the
// pointer travels to the target, rests, the right button goes down and up, and the pointer rests
// again; the clock's second changes every sixty polls or so. The moves are the knights out and
// back, each one judged, accepted and the board drawn again. An undo at N moves replayed from the
// start replays the N moves before the one it takes back; from a checkpoint, the last of them.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "bench_machine.h"
#include "host/replay/replayer.h"
#include "machine/errors.h"

namespace gx::bench {
namespace {

struct Stop {};

// The window after the replay: the benchmark stops at its first poll.
class StopAtPoll : public Pacer {
  public:
    void poll() override { throw Stop{}; }
    void animationFrame() override {}
};

// The session of `moves` moves as the window records it.
InputHistory personSession(int moves) {
    InputHistory h;
    int64_t poll = 0;
    int x = 320, y = 100;  // driver units
    int second = 12 * 3600;
    auto add = [&](ScriptCommand::Kind kind, int buttons = 0) {
        ScriptCommand c;
        c.kind = kind;
        c.buttons = buttons;
        c.x = x;
        c.y = y;
        h.add(poll, c);
    };
    auto rest = [&](int polls) {
        for (int i = 0; i < polls; ++i) {
            ++poll;
            if (poll % 60 == 0) {
                ScriptCommand c;
                c.kind = ScriptCommand::Kind::Clock;
                ++second;
                c.time = {second / 3600, second / 60 % 60, second % 60, 0};
                h.add(poll, c);
            }
        }
    };
    // The pointer to the middle of square (col, row), a frame at a time.
    auto travel = [&](int col, int row) {
        const int tx = 282 + 40 * col, ty = 30 + 20 * row;
        const int frames = 18;
        const int fx = x, fy = y;
        for (int i = 1; i <= frames; ++i) {
            rest(1);
            x = fx + (tx - fx) * i / frames;
            y = fy + (ty - fy) * i / frames;
            add(ScriptCommand::Kind::Move);
        }
    };
    auto click = [&](int button) {
        rest(1);
        add(ScriptCommand::Kind::Down, button);
        rest(5);
        add(ScriptCommand::Kind::Up);
    };
    static const int knights[8][4] = {{6, 7, 5, 5}, {6, 0, 5, 2}, {1, 7, 2, 5}, {1, 0, 2, 2},
                                      {5, 5, 6, 7}, {5, 2, 6, 0}, {2, 5, 1, 7}, {2, 2, 1, 0}};
    for (int m = 0; m < moves; ++m) {
        const int* k = knights[m % 8];
        travel(k[0], k[1]);
        rest(8);
        click(1);
        rest(4);
        travel(k[2], k[3]);
        rest(8);
        click(2);
        rest(20);
    }
    h.setEnd(poll);
    return h;
}

void replay(benchmark::State& state, bool everyPoll) {
    const int moves = static_cast<int>(state.range(0));
    BenchMachine bm;
    Replayer session(bm.pc);
    session.replayEveryPoll(everyPoll);
    StopAtPoll stop;
    session.setLive(stop, nullptr);
    session.history() = personSession(moves);
    bm.pc.attach(session);
    int64_t polls = 0;
    for (auto _ : state) {
        const int64_t before = session.replayedPolls();
        session.beginReplay();
        Game game(bm.pc.machine());
        try {
            game.run();
        } catch (const Stop&) {
        }
        polls = session.replayedPolls() - before;
    }
    const InputHistory& h = session.history();
    state.counters["timeline_polls"] = static_cast<double>(h.end());
    state.counters["entries"] = static_cast<double>(h.entries().size());
    state.counters["replayed_polls"] = static_cast<double>(polls);
}

void undoAfter(benchmark::State& state) {
    replay(state, false);
}

// The same replay given every poll of the session, for comparison: what the cutting of still
// spells and the merging of pointer runs save.
void undoEveryPoll(benchmark::State& state) {
    replay(state, true);
}

// A session played by a replayer that keeps checkpoints, as the programs do: the program in
// play is copied at the start of the pass after each step.
struct CheckpointedSession {
    BenchMachine bm;
    Replayer session{bm.pc};
    StopAtPoll stop;
    const Game* inPlay = nullptr;

    explicit CheckpointedSession(const InputHistory& h) {
        session.setLive(stop, nullptr);
        session.history() = h;
        bm.pc.attach(session);
        session.setBoardProbe([this] { return inPlay->positionDigest(); });
        session.setProgramCopier(
            [this] { return std::shared_ptr<const void>(std::make_shared<Game>(*inPlay)); });
    }
    // Begins a replay and runs it, from its checkpoint or from power-on, to its end.
    void replay() {
        const std::shared_ptr<const void> from = session.beginReplay();
        Game game = from ? Game(*static_cast<const Game*>(from.get())) : Game(bm.pc.machine());
        inPlay = &game;
        try {
            if (from)
                game.resumeAtPass();
            else
                game.run();
        } catch (const Stop&) {
        }
    }
    void edit(const std::function<void()>& f) {
        try {
            f();
        } catch (const RestartRequest&) {
        }
        replay();
    }
};

// The last move taken back and put back again, each replay from the latest checkpoint: the
// session replayed once first leaves the checkpoints of its steps.
void undoAndRedoFromCheckpoints(benchmark::State& state) {
    CheckpointedSession s(personSession(static_cast<int>(state.range(0))));
    s.replay();
    int64_t polls = 0;
    for (auto _ : state) {
        const int64_t before = s.session.replayedPolls();
        s.edit([&] { s.session.undoFrom(*s.session.history().lastStep()); });
        s.edit([&] { s.session.redoLine(); });
        polls = s.session.replayedPolls() - before;
    }
    state.counters["replayed_polls"] = static_cast<double>(polls);
    state.counters["checkpoints"] = static_cast<double>(s.session.checkpoints());
}

// A resume: the whole session replayed from power-on, taking a checkpoint at every step, for
// what they add to the replay of the same session without them.
void resumeKeepingCheckpoints(benchmark::State& state) {
    const InputHistory h = personSession(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<CheckpointedSession>(h);
        state.ResumeTiming();
        s->replay();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(undoAfter)->Name("undo")->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(undoEveryPoll)->Name("undo, every poll")->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(undoAndRedoFromCheckpoints)
    ->Name("undo and redo, from checkpoints")
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(resumeKeepingCheckpoints)
    ->Name("resume, keeping checkpoints")
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);

}  // namespace gx::bench
