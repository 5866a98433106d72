// The synthesizer: renders the emulated chip in pieces split at the stamps of the queued writes,
// and rests the core while its output cannot change.
#include "machine/fm_synth.h"

#include <cinttypes>
extern "C" {
#include <adplug/nukedopl.h>
}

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

// ---- what the core does each chip sample, as far as resting needs it ----
// The resampler's fraction bits: each output sample adds 1 << kResampleFrac to its count, and
// each chip sample takes the rate ratio from it.
constexpr uint32_t kResampleFrac = 10;
// The envelope states.
enum : uint8_t { kEnvOff = 0, kEnvAttack, kEnvDecay, kEnvSustain, kEnvRelease };
constexpr int16_t kEnvMax = 0x1FF;  // full attenuation
// A write waiting in the core's buffer carries this bit in its register number.
constexpr uint16_t kPendingWrite = 0x200;
constexpr uint8_t kRhythmMode = 0x20;
// The tremolo position steps when the timer's low 6 bits are all set, through 210 positions
// (rising for the first half); the vibrato position when its low 10 bits are.
constexpr uint32_t kTremoloPeriodTicks = 64;
constexpr uint32_t kTremoloPositions = 210;
constexpr uint32_t kVibratoPeriodTicks = 1024;
constexpr uint8_t kVibratoPositions = 8;

// The noise generator: a shift register stepped once a chip sample. The step is linear over
// GF(2), so n steps are the n-th power of its matrix, built from the powers of two kept here.
constexpr uint32_t noiseStep(uint32_t n) {
    if (n & 1) n ^= 0x800302;
    return n >> 1;
}
struct BitMatrix {
    std::array<uint32_t, 32> column{};  // the image of bit i
    constexpr uint32_t apply(uint32_t v) const {
        uint32_t r = 0;
        for (int i = 0; v != 0; ++i, v >>= 1)
            if (v & 1) r ^= column[static_cast<size_t>(i)];
        return r;
    }
};
constexpr std::array<BitMatrix, 64> makeNoiseJumps() {
    std::array<BitMatrix, 64> jumps{};
    for (size_t i = 0; i < 32; ++i) jumps[0].column[i] = noiseStep(uint32_t{1} << i);
    for (size_t k = 1; k < jumps.size(); ++k)
        for (size_t i = 0; i < 32; ++i)
            jumps[k].column[i] = jumps[k - 1].apply(jumps[k - 1].column[i]);
    return jumps;
}
constexpr std::array<BitMatrix, 64> kNoiseJumps = makeNoiseJumps();  // 2^k steps

uint32_t noiseAfter(uint32_t n, uint64_t steps) {
    for (size_t k = 0; steps != 0; ++k, steps >>= 1)
        if (steps & 1) n = kNoiseJumps[k].apply(n);
    return n;
}

int16_t clip(int32_t v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// Whether an operator's output stays as it is, chip sample after chip sample, until a write:
// its phase stands still, its envelope holds, tremolo cannot reach it and its feedback (the last
// two outputs) has settled. The modulation it takes from another operator is then steady too,
// when that operator holds.
bool operatorHolds(const opl3_slot& s, const opl3_chip& chip) {
    const opl3_channel& ch = *s.channel;
    // The phase step is ((F-number << block) >> 1) times the multiplier; below F-number 128
    // vibrato does not change it.
    if (((uint32_t{ch.f_num} << ch.block) >> 1) != 0) return false;
    // An envelope rate of 0 never steps; off holds at full attenuation until a key-on.
    const bool noStep = s.eg_rate < 4;
    switch (s.eg_gen) {
        case kEnvOff:
            break;
        case kEnvAttack:
            if (s.eg_rout == 0 || !noStep) return false;
            break;
        case kEnvDecay:
            if (s.eg_rout >= s.reg_sl << 4 || !noStep) return false;
            break;
        case kEnvSustain:
            if (!s.reg_type && (s.eg_rout >= kEnvMax || !noStep)) return false;
            break;
        case kEnvRelease:
            if (s.eg_rout >= kEnvMax || !noStep) return false;
            break;
        default:
            return false;
    }
    // Tremolo moves the attenuation; an operator that is off stays beyond hearing whatever it adds.
    if (s.eg_gen != kEnvOff && s.trem != reinterpret_cast<const Bit8u*>(&chip.zeromod))
        return false;
    const int16_t fbmod =
        ch.fb != 0 ? static_cast<int16_t>((s.prout + s.out) >> (0x09 - ch.fb)) : int16_t{0};
    return s.prout == s.out && s.fbmod == fbmod;
}

bool chipHolds(const opl3_chip& chip) {
    if (chip.rhy & kRhythmMode) return false;  // the noise generator reaches the drums
    if (chip.writebuf[chip.writebuf_cur].reg & kPendingWrite) return false;
    // Both output channels are steady (the right one lags a chip sample), so the resampler
    // gives exactly their level.
    if (chip.oldsamples[0] != chip.samples[0] || chip.oldsamples[1] != chip.samples[1] ||
        chip.samples[0] != clip(chip.mixbuff[0]) || chip.samples[1] != clip(chip.mixbuff[1]))
        return false;
    return std::all_of(std::begin(chip.slot), std::end(chip.slot),
                       [&](const opl3_slot& s) { return operatorHolds(s, chip); });
}

}  // namespace

struct FmSynth::Impl {
    Impl(FmPorts& p, int rate, bool rest)
        : ports(p),
          sampleRate(rate),
          mayRest(rest),
          highPassPole(std::exp(-2.0 * std::numbers::pi * kOutputHighPassHz / rate)) {
        OPL3_Reset(&chip, static_cast<uint32_t>(rate));
        resting = mayRest && chipHolds(chip);  // a chip just reset is silent
        restingNow.store(resting, std::memory_order_relaxed);
    }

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

    void write(uint8_t reg, uint8_t value) {
        OPL3_WriteRegBuffered(&chip, reg, value);
        resting = false;
    }

    void apply(const FmWrite& w) {
        if (w.reg >= kFirstWaveformRegister && w.reg <= kLastWaveformRegister) {
            waveforms[w.reg - kFirstWaveformRegister] = w.value;
            if (waveformSelect) write(w.reg, w.value);
            return;
        }
        write(w.reg, w.value);
        if (w.reg != kTestRegister) return;
        const bool enable = (w.value & kWaveformSelectEnable) != 0;
        if (enable == waveformSelect) return;
        waveformSelect = enable;
        // Switched on, the kept waveforms take effect; switched off, every operator is a sine.
        for (size_t i = 0; i < waveforms.size(); ++i)
            if (waveforms[i] != 0)
                write(static_cast<uint8_t>(kFirstWaveformRegister + i), enable ? waveforms[i] : 0);
    }

    // Runs the core for n samples.
    void run(int16_t* out, size_t n) {
        OPL3_GenerateStream(&chip, stereo.data(), static_cast<uint32_t>(n));
        // The left channel: the right one lags it by one sample of the chip.
        for (size_t i = 0; i < n; ++i) out[i] = highPass(stereo[2 * i]);
        filterStill = false;
        resting = mayRest && chipHolds(chip);
    }

    // Moves the resting core's counters on as n output samples would have moved them.
    void skip(uint64_t n) {
        // Output sample i runs chip samples while the resampler's count is at least the ratio,
        // then adds 1 << kResampleFrac; over n samples that adds up to this many.
        const uint64_t ratio = static_cast<uint32_t>(chip.rateratio);
        const uint64_t count = static_cast<uint32_t>(chip.samplecnt) + ((n - 1) << kResampleFrac);
        const uint64_t ticks = count / ratio;
        chip.samplecnt = static_cast<int32_t>(count % ratio + (1u << kResampleFrac));
        if (ticks == 0) return;
        const uint64_t t0 = chip.timer, t1 = t0 + ticks;
        chip.tremolopos = static_cast<uint8_t>(
            (chip.tremolopos +
             (t1 / kTremoloPeriodTicks - t0 / kTremoloPeriodTicks) % kTremoloPositions) %
            kTremoloPositions);
        const uint32_t half = kTremoloPositions / 2;
        chip.tremolo = static_cast<uint8_t>(
            (chip.tremolopos < half ? chip.tremolopos : kTremoloPositions - chip.tremolopos) >>
            chip.tremoloshift);
        chip.vibpos = static_cast<uint8_t>(
            (chip.vibpos + t1 / kVibratoPeriodTicks - t0 / kVibratoPeriodTicks) %
            kVibratoPositions);
        chip.timer = static_cast<uint16_t>(t1);
        chip.noise = noiseAfter(chip.noise, ticks);
        chip.writebuf_samplecnt += ticks;
    }

    // The resting core's output: the level both its last chip samples gave.
    int16_t restLevel() const { return chip.samples[0]; }
    // Whether the output is zero from here until the next write: the core rests and what the
    // high-pass still lets through of its last change rounds to zero (and only shrinks).
    bool silent() const {
        return resting && restLevel() == lastIn && (filterStill || std::abs(lastOut) < 0.5);
    }

    // n samples of the resting chip: its steady level through the high-pass.
    void rest(int16_t* out, size_t n) {
        skip(n);
        const int16_t level = restLevel();
        size_t i = 0;
        // The tail the high-pass still lets through.
        for (; i < n && !silent(); ++i) out[i] = highPass(level);
        std::fill(out + i, out + n, int16_t{0});
        settle(n - i);
    }

    // n samples of a silent stream: every one rounds to zero while the high-pass's state decays,
    // until it reaches the value it stands still at (a subnormal number, whose product with the
    // pole rounds back to itself). The state is followed exactly all the same: a later sound
    // adds to it.
    void settle(uint64_t n) {
        if (filterStill) return;
        double y = lastOut;
        for (uint64_t k = 0; k < n; ++k) {
            const double next = 0.0 + highPassPole * y;  // highPass() at an unchanged input
            if (next == y) {
                filterStill = true;
                break;
            }
            y = next;
        }
        lastOut = y;
    }

    // Counts n samples more in the stream, the last trailingZeros of them zeros.
    void advanced(uint64_t n, uint64_t trailingZeros) {
        quietFrames = trailingZeros == n ? quietFrames + n : trailingZeros;
        framesDone += n;
        streamNs.store(timeOfFrame(framesDone), std::memory_order_release);
    }
    void publish() {
        quietShared.store(quietFrames, std::memory_order_release);
        restingNow.store(resting, std::memory_order_release);
    }

    FmPorts& ports;
    const int sampleRate;
    const bool mayRest;
    opl3_chip chip{};
    bool resting = false;
    bool filterStill = false;  // the high-pass's state no longer changes at this input
    uint64_t framesDone = 0;
    uint64_t quietFrames = 0;  // the trailing run of zero samples
    std::atomic<uint64_t> streamNs{0};
    std::atomic<uint64_t> quietShared{0};
    std::atomic<bool> restingNow{false};
    std::atomic<int> volume{kFullVolume};
    bool waveformSelect = false;
    std::array<uint8_t, kLastWaveformRegister - kFirstWaveformRegister + 1> waveforms{};
    std::array<int16_t, 2 * kMaxPieceFrames> stereo{};
    const double highPassPole;
    double lastIn = 0, lastOut = 0;
};

FmSynth::FmSynth(FmPorts& ports, int sampleRate, bool mayRest)
    : impl_(std::make_unique<Impl>(ports, sampleRate, mayRest)) {}

FmSynth::~FmSynth() = default;

void FmSynth::render(int16_t* out, size_t frames) {
    Impl& s = *impl_;
    size_t done = 0;
    while (done < frames) {
        FmWrite w;
        while (s.ports.takeDue(s.timeOfFrame(s.framesDone), w)) s.apply(w);
        size_t piece = frames - done;
        const uint64_t next = s.ports.nextWriteNs();
        if (next != FmPorts::kNever) {
            const uint64_t at = s.firstFrameAt(next);
            if (at <= s.framesDone) continue;  // arrived just now and is due: take it first
            piece = static_cast<size_t>(std::min<uint64_t>(piece, at - s.framesDone));
        }
        int16_t* const p = out + done;
        if (s.resting) {
            s.rest(p, piece);
        } else {
            piece = std::min(piece, kMaxPieceFrames);
            s.run(p, piece);
        }
        size_t loud = piece;  // the samples up to the last one that is not zero
        while (loud > 0 && p[loud - 1] == 0) --loud;
        s.advanced(piece, piece - loud);
        done += piece;
    }
    s.publish();
    // The volume scales what the chip gives, after it: the chip and its stream are the same at
    // any volume.
    if (const int volume = s.volume.load(std::memory_order_relaxed); volume != kFullVolume)
        for (size_t i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(out[i] * volume / 100);
}

void FmSynth::setVolume(int percent) {
    impl_->volume.store(std::clamp(percent, 0, kFullVolume), std::memory_order_relaxed);
}

uint64_t FmSynth::skipSilence(uint64_t maxFrames) {
    Impl& s = *impl_;
    if (maxFrames == 0 || !s.silent()) return 0;
    uint64_t n = maxFrames;
    const uint64_t next = s.ports.nextWriteNs();
    if (next != FmPorts::kNever) {
        const uint64_t at = s.firstFrameAt(next);
        if (at <= s.framesDone) return 0;  // a write is due: render() takes it
        n = std::min(n, at - s.framesDone);
    }
    s.skip(n);
    s.settle(n);
    s.advanced(n, n);
    s.publish();
    return n;
}

uint64_t FmSynth::streamTimeNs() const {
    return impl_->streamNs.load(std::memory_order_acquire);
}

int FmSynth::sampleRate() const {
    return impl_->sampleRate;
}

bool FmSynth::quietFor(unsigned ms) const {
    const uint64_t frames = uint64_t{ms} * static_cast<unsigned>(impl_->sampleRate) / 1000;
    return impl_->quietShared.load(std::memory_order_acquire) >= frames &&
           impl_->ports.nextWriteNs() == FmPorts::kNever;
}

bool FmSynth::resting() const {
    return impl_->restingNow.load(std::memory_order_acquire);
}

}  // namespace gx
