// The synthesizer: renders the emulated chip in pieces split at the stamps of the queued writes.
#include "machine/fm_synth.h"

#include <adplug/nemuopl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numbers>

namespace gx {

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr size_t kMaxPieceFrames = 512;
constexpr uint8_t kTestRegister = 0x01;
constexpr uint8_t kWaveformSelectEnable = 0x20;
constexpr uint8_t kFirstWaveformRegister = 0xE0;
constexpr uint8_t kLastWaveformRegister = 0xF5;
// The card's output is AC-coupled: a first-order high-pass at this corner removes the steady
// level an operator holds when its phase stands still (a keyed-on channel at F-number 0, as the
// refusal sweep leaves it), which would otherwise sit on the output until the next sound.
constexpr double kOutputHighPassHz = 5.0;

}  // namespace

struct FmSynth::Impl {
    Impl(FmPorts& p, int rate)
        : ports(p),
          sampleRate(rate),
          chip(rate),
          highPassPole(std::exp(-2.0 * std::numbers::pi * kOutputHighPassHz / rate)) {}

    int16_t highPass(int16_t in) {
        const double out = in - lastIn + highPassPole * lastOut;
        lastIn = in;
        lastOut = out;
        return static_cast<int16_t>(std::clamp(std::lround(out), -32768L, 32767L));
    }

    // The time of sample n, rounded down (so that "stamp <= time" holds exactly when the
    // stamp lies at or before the sample).
    uint64_t timeOfFrame(uint64_t n) const {
        return static_cast<uint64_t>(static_cast<unsigned __int128>(n) * kNsPerSecond /
                                     static_cast<unsigned>(sampleRate));
    }
    // The first sample at or after time t.
    uint64_t firstFrameAt(uint64_t t) const {
        const unsigned __int128 scaled =
            static_cast<unsigned __int128>(t) * static_cast<unsigned>(sampleRate);
        return static_cast<uint64_t>((scaled + kNsPerSecond - 1) / kNsPerSecond);
    }

    void apply(const FmWrite& w) {
        if (w.reg >= kFirstWaveformRegister && w.reg <= kLastWaveformRegister) {
            waveforms[w.reg - kFirstWaveformRegister] = w.value;
            if (waveformSelect) chip.write(w.reg, w.value);
            return;
        }
        chip.write(w.reg, w.value);
        if (w.reg != kTestRegister) return;
        const bool enable = (w.value & kWaveformSelectEnable) != 0;
        if (enable == waveformSelect) return;
        waveformSelect = enable;
        // Switched on, the kept waveforms take effect; switched off, every operator is a sine.
        for (size_t i = 0; i < waveforms.size(); ++i)
            if (waveforms[i] != 0)
                chip.write(static_cast<int>(kFirstWaveformRegister + i), enable ? waveforms[i] : 0);
    }

    FmPorts& ports;
    const int sampleRate;
    CNemuopl chip;
    uint64_t framesDone = 0;
    std::atomic<uint64_t> streamNs{0};
    bool waveformSelect = false;
    std::array<uint8_t, kLastWaveformRegister - kFirstWaveformRegister + 1> waveforms{};
    std::array<short, 2 * kMaxPieceFrames> stereo{};
    const double highPassPole;
    double lastIn = 0, lastOut = 0;
};

FmSynth::FmSynth(FmPorts& ports, int sampleRate)
    : impl_(std::make_unique<Impl>(ports, sampleRate)) {}

FmSynth::~FmSynth() = default;

void FmSynth::render(int16_t* out, size_t frames) {
    Impl& s = *impl_;
    size_t done = 0;
    while (done < frames) {
        FmWrite w;
        while (s.ports.takeDue(s.timeOfFrame(s.framesDone), w)) s.apply(w);
        size_t piece = std::min(frames - done, kMaxPieceFrames);
        const uint64_t next = s.ports.nextWriteNs();
        if (next != FmPorts::kNever) {
            const uint64_t at = s.firstFrameAt(next);
            if (at <= s.framesDone) continue;  // arrived just now and is due: take it first
            piece = static_cast<size_t>(std::min<uint64_t>(piece, at - s.framesDone));
        }
        s.chip.update(s.stereo.data(), static_cast<int>(piece));
        // The left channel: the right one lags it by one sample of the chip.
        for (size_t i = 0; i < piece; ++i) out[done + i] = s.highPass(s.stereo[2 * i]);
        done += piece;
        s.framesDone += piece;
        s.streamNs.store(s.timeOfFrame(s.framesDone), std::memory_order_release);
    }
}

uint64_t FmSynth::streamTimeNs() const {
    return impl_->streamNs.load(std::memory_order_acquire);
}

int FmSynth::sampleRate() const {
    return impl_->sampleRate;
}

}  // namespace gx
