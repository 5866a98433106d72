// The refusal feedback's register writes into the FM ports (the synthesizer is not attached).
// There is no floor: the figure that counts is the time per register write.
#include <benchmark/benchmark.h>

#include "bench_machine.h"

namespace gx::bench {
namespace {

constexpr int kWritesPerRefusal = 242;  // 22 notes of 11 writes

// Takes every queued write, as the sound output would, so that each run finds the queue empty.
void drain(FmPorts& fm) {
    FmWrite w;
    while (fm.takeDue(FmPorts::kNever, w)) {
    }
}

void perWrite(benchmark::State& state) {
    state.counters["per_write"] =
        benchmark::Counter(kWritesPerRefusal, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void refusalFeedback(benchmark::State& state) {
    StartedGame g;
    for (auto _ : state) {
        state.PauseTiming();
        drain(g.bm.fm);
        state.ResumeTiming();
        g.game.refusalFeedback();
    }
    perWrite(state);
}

void registerWrites(benchmark::State& state) {
    StartedGame g;
    for (auto _ : state) {
        state.PauseTiming();
        drain(g.bm.fm);
        state.ResumeTiming();
        for (int i = 0; i < kWritesPerRefusal; ++i) {
            int16_t reg = 0xA0, value = static_cast<int16_t>(i & 0xFF);
            g.game.writeFm(reg, value);
        }
    }
    perWrite(state);
}

BENCHMARK(refusalFeedback)->Name("refusalFeedback")->Unit(benchmark::kMicrosecond);
BENCHMARK(registerWrites)->Name("writeFm x242")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gx::bench
