// The refusal feedback's register writes into the FM ports (the synthesizer is not attached),
// and a second of silence from the synthesizer with its core resting beside the same second with
// the core running. There is no floor: the figures that count are the time per register write
// and the two seconds' ratio.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_machine.h"
#include "machine/fm_synth.h"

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

constexpr int kRate = 44100;
constexpr size_t kDeviceFrames = 512;  // what a window's audio device asks for at a time

// One second of silence rendered as a window's audio device asks for it.
void silentSecond(benchmark::State& state, bool mayRest) {
    FmPorts fm;
    FmSynth synth(fm, kRate, mayRest);
    std::vector<int16_t> out(kDeviceFrames);
    for (auto _ : state) {
        for (size_t done = 0; done < kRate; done += kDeviceFrames) {
            synth.render(out.data(), std::min(kDeviceFrames, kRate - done));
            benchmark::DoNotOptimize(out.data());
        }
    }
    if (synth.resting() != mayRest) state.SkipWithError("the core did not rest as asked");
}
void silenceResting(benchmark::State& state) {
    silentSecond(state, true);
}
void silenceRunning(benchmark::State& state) {
    silentSecond(state, false);
}
// The same second as the WAV writer passes over it.
void silenceSkipped(benchmark::State& state) {
    FmPorts fm;
    FmSynth synth(fm, kRate);
    for (auto _ : state) benchmark::DoNotOptimize(synth.skipSilence(kRate));
}

BENCHMARK(refusalFeedback)->Name("refusalFeedback")->Unit(benchmark::kMicrosecond);
BENCHMARK(registerWrites)->Name("writeFm x242")->Unit(benchmark::kMicrosecond);
BENCHMARK(silenceResting)->Name("1 s of silence, core resting")->Unit(benchmark::kMicrosecond);
BENCHMARK(silenceRunning)->Name("1 s of silence, core running")->Unit(benchmark::kMicrosecond);
BENCHMARK(silenceSkipped)->Name("1 s of silence, skipped (WAV)")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gx::bench
