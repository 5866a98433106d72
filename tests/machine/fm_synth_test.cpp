// The synthesizer: sound where a note is keyed, silence at F-number 0, writes applied at their
// stamps however the stream is cut, and the waveform registers held back as an OPL2 does.
#include "machine/fm_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gx {
namespace {

constexpr int kRate = 44100;
constexpr uint64_t kMs = 1'000'000;

size_t frameAt(uint64_t ns) {
    return static_cast<size_t>(ns * kRate / 1'000'000'000);
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Writes straight into the queue at chosen bus times.
class Writer {
  public:
    explicit Writer(FmPorts& fm) : fm_(fm) {}
    Writer& at(uint64_t ns) {
        fm_.advanceTo(ns);
        return *this;
    }
    Writer& reg(uint8_t r, uint8_t v) {
        fm_.out(FmPorts::kAddressPort, r);
        fm_.out(FmPorts::kDataPort, v);
        return *this;
    }
    // Channel 0's carrier alone, unmodulated, at about 390 Hz, keyed on.
    Writer& plainNote() {
        return reg(0x40, 0x3F)  // modulator silent
            .reg(0x23, 0x21)    // carrier: sustaining, multiplier 1
            .reg(0x43, 0x00)
            .reg(0x63, 0xF0)
            .reg(0x83, 0x0F)
            .reg(0xA0, 0x00)
            .reg(0xB0, 0x32);  // key on, block 4, F-number 0x200
    }

  private:
    FmPorts& fm_;
};

std::vector<int16_t> render(FmSynth& synth, size_t frames, size_t piece) {
    std::vector<int16_t> out(frames);
    for (size_t done = 0; done < frames; done += piece)
        synth.render(out.data() + done, std::min(piece, frames - done));
    return out;
}

// Deepest trough against highest peak over a stretch: about 1 for a sine; well below for the
// half-sine (waveform 1), whose lower half is cut off.
double troughToPeak(const std::vector<int16_t>& s, size_t from, size_t to) {
    const auto [lo, hi] = std::minmax_element(s.begin() + static_cast<std::ptrdiff_t>(from),
                                              s.begin() + static_cast<std::ptrdiff_t>(to));
    return -static_cast<double>(*lo) / *hi;
}

TEST(FmSynthTest, KeyedNoteSoundsAndFNumberZeroFallsSilent) {
    FmPorts fm;
    Writer(fm).at(20 * kMs).plainNote().at(220 * kMs).reg(0xA0, 0).reg(0xB0, 0x20);  // key stays on
    FmSynth synth(fm, kRate);
    const auto out = render(synth, frameAt(600 * kMs), 1024);
    EXPECT_EQ(rms(out, 0, frameAt(20 * kMs)), 0);
    EXPECT_GT(rms(out, frameAt(50 * kMs), frameAt(200 * kMs)), 1000);
    EXPECT_LT(rms(out, frameAt(450 * kMs), frameAt(600 * kMs)), 30);
}

TEST(FmSynthTest, WritesTakeEffectAtTheirStampWhereverTheStreamIsCut) {
    auto run = [](size_t piece) {
        FmPorts fm;
        Writer(fm).at(50 * kMs + 123'456).plainNote().at(80 * kMs).reg(0xB0, 0x12);  // key off
        FmSynth synth(fm, kRate);
        auto out = render(synth, frameAt(120 * kMs), piece);
        EXPECT_EQ(synth.streamTimeNs(), uint64_t{120} * kMs) << piece;
        return out;
    };
    const auto whole = run(frameAt(120 * kMs));
    for (size_t piece : {1, 7, 441, 512, 1000})
        EXPECT_EQ(run(piece), whole) << "pieces of " << piece;
    // The sound starts within a millisecond of the key-on's stamp, and not before it.
    const size_t stamp = frameAt(50 * kMs + 123'456);
    size_t first = 0;
    while (first < whole.size() && std::abs(whole[first]) < 50) ++first;
    EXPECT_GE(first, stamp);
    EXPECT_LE(first, stamp + frameAt(1 * kMs));
}

TEST(FmSynthTest, WaveformRegistersCountOnlyWhileWaveformSelectIsOn) {
    FmPorts fm;
    Writer(fm)
        .at(0)
        .plainNote()
        .reg(0xE3, 0x01)  // half-sine asked for while the select bit is clear: ignored...
        .at(200 * kMs)
        .reg(0x01, 0x20)  // ...until the bit is set
        .at(400 * kMs)
        .reg(0x01, 0x00)  // cleared again: back to the sine
        .at(600 * kMs)
        .reg(0x01, 0x20)
        .reg(0xE3, 0x00)  // a sine chosen with the bit on
        .at(800 * kMs);
    FmSynth synth(fm, kRate);
    const auto out = render(synth, frameAt(1000 * kMs), 512);
    auto shape = [&](int fromMs) {
        return troughToPeak(out, frameAt((fromMs + 100) * kMs), frameAt((fromMs + 190) * kMs));
    };
    EXPECT_GT(shape(0), 0.9);
    EXPECT_LT(shape(200), 0.7);
    EXPECT_GT(shape(400), 0.9);
    EXPECT_GT(shape(600), 0.9);
}

}  // namespace
}  // namespace gx
