// The refusal feedback: the message, the 242 register writes of the sweep with their timing on
// the bus, the flag cleared before the silencing note, and the sound the chip makes of it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "machine/fm_synth.h"
#include "support/test_machine.h"

namespace gx {
namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr int kRate = 44100;

struct Seen {
    FmWrite write;
    int moveRefused;
};

// The note set of one fmNote, with register 0xA0 taking `freq`.
std::vector<std::pair<uint8_t, uint8_t>> noteSet(uint8_t freq) {
    return {{0x20, 0x07}, {0x40, 0x0F}, {0x60, 0xF0}, {0x80, 0xF0}, {0xA0, freq}, {0x23, 0x0F},
            {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0xFF}, {0xB0, 0x20}, {0xE0, 0x00}};
}

class RefusalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tm.fm.setWriteObserver([this](const FmWrite& w) { seen.push_back({w, game.moveRefused}); });
    }
    test::TestMachine tm;
    Game game{tm.machine};
    std::vector<Seen> seen;
};

TEST_F(RefusalTest, OneRefusalWritesTwentyTwoNotesInOrder) {
    game.moveRefused = 1;
    game.refusalFeedback();
    std::vector<std::pair<uint8_t, uint8_t>> expected;
    for (int step = 15; step <= 215; step += 10) {
        const auto note = noteSet(static_cast<uint8_t>(step));
        expected.insert(expected.end(), note.begin(), note.end());
    }
    const auto silence = noteSet(0);
    expected.insert(expected.end(), silence.begin(), silence.end());
    ASSERT_EQ(seen.size(), 242u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].write.reg, expected[i].first) << "write " << i;
        EXPECT_EQ(seen[i].write.value, expected[i].second) << "write " << i;
    }
    // The flag is still set through the 21 rising notes and already clear for the silencing one.
    for (size_t i = 0; i < 231; ++i) ASSERT_EQ(seen[i].moveRefused, 1) << "write " << i;
    for (size_t i = 231; i < 242; ++i) ASSERT_EQ(seen[i].moveRefused, 0) << "write " << i;
    EXPECT_EQ(game.moveRefused, 0);
    EXPECT_EQ(game.toneFreq, 0);
}

TEST_F(RefusalTest, EachWriteWaitsOnSixStatusReadsAfterTheAddressAndThirtyFiveAfterTheValue) {
    game.refusalFeedback();
    const uint64_t access = 38'000;  // a port access on the bus clock, in ns
    ASSERT_EQ(seen.size(), 242u);
    EXPECT_EQ(seen[0].write.timeNs, 8 * access);  // address, 6 reads, value
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_EQ(seen[i].write.timeNs - seen[i - 1].write.timeNs, 43 * access);
    EXPECT_EQ(tm.fm.busTimeNs(), 242 * 43 * access);
    // The sweep is paced to be heard: a short tone, a quarter to six tenths of a second.
    EXPECT_GE(tm.fm.busTimeNs(), kNsPerSecond / 4);
    EXPECT_LE(tm.fm.busTimeNs(), kNsPerSecond * 6 / 10);
}

TEST_F(RefusalTest, OnlyTheLowBytesReachThePorts) {
    int16_t reg = 0x1A0, value = -1;
    game.writeFm(reg, value);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].write.reg, 0xA0);
    EXPECT_EQ(seen[0].write.value, 0xFF);
}

TEST_F(RefusalTest, PutsUpTheMessageStampedWithTheClock) {
    game.titleText = kTitle;
    game.messageAge = 7;
    game.refusalFeedback();
    EXPECT_EQ(game.titleText, "   You can't do that!    ");
    EXPECT_EQ(game.messageTime, clockText(tm.clock.now()));
    EXPECT_EQ(game.messageAge, 0);
}

TEST_F(RefusalTest, TwoRefusalsPlayTwoSweepsAndRestartTheMessage) {
    game.refusalFeedback();
    const std::string firstTime = game.messageTime;
    const uint64_t firstEnd = tm.fm.busTimeNs();
    tm.clock.advanceMs(3000);
    tm.fm.advanceTo(100'000'000);  // the host's time, still inside the first sweep
    game.messageAge = 4;
    game.moveRefused = 1;
    game.refusalFeedback();
    EXPECT_NE(game.messageTime, firstTime);
    EXPECT_EQ(game.messageTime, clockText(tm.clock.now()));
    EXPECT_EQ(game.messageAge, 0);
    EXPECT_EQ(game.moveRefused, 0);
    ASSERT_EQ(seen.size(), 484u);
    // The second sweep queues after the first instead of cutting into it.
    EXPECT_EQ(seen[242].write.timeNs, firstEnd + 8 * FmPorts::kAccessNs);
    for (size_t i = 0; i < 242; ++i) {
        ASSERT_EQ(seen[i].write.reg, seen[242 + i].write.reg);
        ASSERT_EQ(seen[i].write.value, seen[242 + i].write.value);
    }
    EXPECT_EQ(tm.fm.queued(), 484u);
}

// Zero crossings per sample over a stretch, a plain measure of pitch.
double crossingRate(const std::vector<int16_t>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return static_cast<double>(n) / static_cast<double>(to - from);
}

double rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The writes of a run replayed into another queue with the same stamps.
void replay(const std::vector<Seen>& seen, FmPorts& fm) {
    for (const Seen& s : seen) {
        fm.advanceTo(s.write.timeNs - 2 * FmPorts::kAccessNs);
        fm.out(FmPorts::kAddressPort, s.write.reg);
        fm.out(FmPorts::kDataPort, s.write.value);
    }
}

// The sweep from a chip that has been silent for a while (its core resting) is the sweep of one
// that ran all along, sample for sample, and a synth at rest comes to rest again after it.
TEST_F(RefusalTest, SweepSoundsAsARisingToneThenFallsSilent) {
    for (const uint64_t silenceNs : {uint64_t{0}, 10 * kNsPerSecond}) {
        SCOPED_TRACE(std::to_string(silenceNs / kNsPerSecond) + " s of silence first");
        seen.clear();
        FmPorts fm;
        tm.fm.advanceTo(silenceNs);
        game.moveRefused = 1;
        game.refusalFeedback();
        FmSynth resting(tm.fm, kRate);
        replay(seen, fm);
        FmSynth running(fm, kRate, /*mayRest=*/false);

        auto frameOf = [](uint64_t ns) { return static_cast<size_t>(ns * kRate / kNsPerSecond); };
        // Note k (0..20) sounds from its key-on write to the next note's F-number write.
        std::vector<size_t> keyOn, nextFreq;
        for (size_t i = 0; i < seen.size(); ++i) {
            if (seen[i].write.reg == 0xB0) keyOn.push_back(frameOf(seen[i].write.timeNs));
            if (seen[i].write.reg == 0xA0 && i > 4)
                nextFreq.push_back(frameOf(seen[i].write.timeNs));
        }
        ASSERT_EQ(keyOn.size(), 22u);
        ASSERT_EQ(nextFreq.size(), 21u);
        const size_t end = nextFreq.back();  // the silencing F-number

        // Rendered as an audio device asks for it, 512 samples at a time.
        std::vector<int16_t> out(end + frameOf(kNsPerSecond / 2));
        const size_t first = frameOf(seen[0].write.timeNs);
        for (size_t done = 0; done < out.size(); done += 512) {
            if (done + 512 > first && done <= first) {
                EXPECT_TRUE(resting.resting()) << "at rest before the sweep";
            }
            resting.render(out.data() + done, std::min<size_t>(512, out.size() - done));
        }
        EXPECT_TRUE(resting.resting()) << "at rest again after it";
        std::vector<int16_t> reference(out.size());
        running.render(reference.data(), reference.size());
        EXPECT_EQ(out, reference);

        EXPECT_EQ(rms(out, 0, keyOn[0]), 0);
        EXPECT_GT(rms(out, keyOn[0], end), 1000);
        for (int k = 0; k < 21; ++k)
            EXPECT_GT(rms(out, keyOn[k], nextFreq[k]), 500) << "note " << k;
        EXPECT_LT(rms(out, end + frameOf(kNsPerSecond / 5), out.size()), 30);
        // The pitch rises: the last third of the notes crosses zero far more often than the
        // first.
        const double low = crossingRate(out, keyOn[0], nextFreq[6]);
        const double high = crossingRate(out, keyOn[14], nextFreq[20]);
        EXPECT_GT(high, 2.5 * low);
    }
}

}  // namespace
}  // namespace gx
