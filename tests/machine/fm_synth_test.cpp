// The synthesizer: sound where a note is keyed, silence at F-number 0, writes applied at their
// stamps however the stream is cut, the waveform registers held back as an OPL2 does, a core
// that rests through silence without changing a sample, and the quiet the host pauses on.
#include "machine/fm_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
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

// Renders as the WAV writer does: silence skipped (and written as zeros), the rest in chunks.
std::vector<int16_t> renderSkipping(FmSynth& synth, size_t frames) {
    std::vector<int16_t> out(frames);
    for (size_t done = 0; done < frames;) {
        if (const uint64_t quiet = synth.skipSilence(frames - done)) {
            done += static_cast<size_t>(quiet);  // already zeros
            continue;
        }
        const size_t n = std::min<size_t>(1024, frames - done);
        synth.render(out.data() + done, n);
        done += n;
    }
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

// Sounds that depend on the core's free-running counters, or that keep changing with no phase
// running, each played after a silence: a resting synth must give exactly what one whose core
// ran all along gives.
TEST(FmSynthTest, ARestingCoreWakesAsIfItHadRunAllAlong) {
    struct Case {
        std::string name;
        uint64_t silenceNs;  // the sound begins here
        std::function<void(Writer&, uint64_t)> sound;
    };
    // Channel 0 keyed on, then held at F-number 0 with its key still on.
    auto held = [](Writer& w, uint64_t t) { w.at(t + 100 * kMs).reg(0xA0, 0x00).reg(0xB0, 0x20); };
    const Case cases[] = {
        // The tremolo and vibrato positions: a deep tremolo and vibrato note.
        {"tremolo and vibrato", 10'000 * kMs + 12'345,
         [](Writer& w, uint64_t t) {
             w.at(0).reg(0xBD, 0xC0);  // deep tremolo and vibrato, written before the silence
             w.at(t).plainNote().reg(0x23, 0xE1).at(t + 900 * kMs).reg(0xB0, 0x12);
         }},
        // The envelope timer: a slow attack and a slow release step on its low bits.
        {"slow attack and release", 3'700 * kMs + 777,
         [](Writer& w, uint64_t t) {
             w.at(t).plainNote().reg(0x63, 0x31).reg(0x83, 0x04).at(t + 400 * kMs).reg(0xB0, 0x12);
             w.at(t + 2'500 * kMs).reg(0xB0, 0x32);  // again, once it has rested anew
         }},
        // The noise generator: the hi-hat and snare of rhythm mode, the hi-hat then held with its
        // phase standing still, where only the noise moves it.
        {"rhythm mode drums", 5'000 * kMs + 1,
         [](Writer& w, uint64_t t) {
             w.at(t)
                 .reg(0x31, 0x21)  // hi-hat (channel 7's modulator), sustaining
                 .reg(0x51, 0x00)
                 .reg(0x71, 0xF0)
                 .reg(0x91, 0x06)
                 .reg(0x34, 0x01)  // snare (channel 7's carrier)
                 .reg(0x54, 0x00)
                 .reg(0x74, 0xF4)
                 .reg(0x94, 0x46)
                 .reg(0xA7, 0x50)
                 .reg(0xB7, 0x09)
                 .reg(0xA8, 0x60)
                 .reg(0xB8, 0x0A)
                 .reg(0xBD, 0x29)  // rhythm mode, snare and hi-hat struck
                 .at(t + 300 * kMs)
                 .reg(0xA7, 0x00)
                 .reg(0xB7, 0x00)
                 .reg(0xA8, 0x00)
                 .reg(0xB8, 0x00)
                 .at(t + 2'000 * kMs)
                 .reg(0xBD, 0x00);
         }},
        // Held at F-number 0, levels that still move: tremolo, a slow decay, a slow release.
        {"tremolo held at F-number 0", 1'000 * kMs,
         [&](Writer& w, uint64_t t) {
             w.at(t).reg(0xBD, 0x80).plainNote().reg(0x23, 0xA1);
             held(w, t);
         }},
        {"slow decay held at F-number 0", 1'000 * kMs,
         [&](Writer& w, uint64_t t) {
             w.at(t).plainNote().reg(0x63, 0xF1).reg(0x83, 0xF0).reg(0x23, 0x01);
             held(w, t);
         }},
        {"slow release at F-number 0", 1'000 * kMs,
         [&](Writer& w, uint64_t t) {
             w.at(t).plainNote().reg(0x83, 0x01);
             held(w, t);
             w.at(t + 200 * kMs).reg(0xB0, 0x00);
         }},
        // Feedback at F-number 0: the modulator's last two outputs must settle first.
        {"feedback held at F-number 0", 100 * kMs,
         [&](Writer& w, uint64_t t) {
             w.at(t).plainNote().reg(0xC0, 0x0E).reg(0x40, 0x00);
             held(w, t);
             w.at(t + 4'000 * kMs).reg(0xA0, 0x80).reg(0xB0, 0x31);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t frames = frameAt(c.silenceNs + 5'000 * kMs);
        FmPorts forWindow, forFile, forReference;
        for (FmPorts* fm : {&forWindow, &forFile, &forReference}) {
            Writer w(*fm);
            c.sound(w, c.silenceNs);
        }
        FmSynth window(forWindow, kRate), file(forFile, kRate);
        FmSynth reference(forReference, kRate, /*mayRest=*/false);
        const auto expected = render(reference, frames, 1024);
        ASSERT_GT(rms(expected, frameAt(c.silenceNs), frameAt(c.silenceNs + 300 * kMs)), 100)
            << "the case makes a sound";

        // Through the silence as a window's audio device asks for it, then the rest.
        const size_t silence = frameAt(c.silenceNs) / 512 * 512;
        std::vector<int16_t> got = render(window, silence, 512);
        EXPECT_TRUE(window.resting()) << "in the silence";
        const auto after = render(window, frames - silence, 512);
        got.insert(got.end(), after.begin(), after.end());
        EXPECT_EQ(got, expected) << "rendered as a window does";
        EXPECT_EQ(renderSkipping(file, frames), expected) << "rendered as the WAV writer does";
    }
}

TEST(FmSynthTest, QuietForCountsTheTrailingZerosAndAQueuedWriteEndsIt) {
    FmPorts fm;
    FmSynth synth(fm, kRate);
    EXPECT_TRUE(synth.quietFor(0));
    render(synth, frameAt(400 * kMs), 512);
    EXPECT_TRUE(synth.quietFor(400));
    EXPECT_FALSE(synth.quietFor(500));
    render(synth, frameAt(200 * kMs), 512);
    EXPECT_TRUE(synth.quietFor(500));

    // A write still waiting ends the quiet before it has sounded.
    Writer(fm).at(synth.streamTimeNs() + 10 * kMs).plainNote();
    EXPECT_FALSE(synth.quietFor(500));
    render(synth, frameAt(100 * kMs), 512);
    EXPECT_FALSE(synth.quietFor(1)) << "sounding";
    // Held at F-number 0, as the refusal sweep ends: a steady level the high-pass takes away in
    // a few hundred milliseconds. (Keyed off at a running phase instead, the core's operators
    // would go on flipping its output between 0 and -1.)
    Writer(fm).at(synth.streamTimeNs()).reg(0xA0, 0x00).reg(0xB0, 0x20);
    render(synth, frameAt(300 * kMs), 512);
    EXPECT_FALSE(synth.quietFor(500));
    render(synth, frameAt(600 * kMs), 512);
    EXPECT_TRUE(synth.quietFor(500));
}

}  // namespace
}  // namespace gx
