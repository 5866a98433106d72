// The WAV writer: a valid 16-bit mono file holding exactly the synthesizer's sound, the same
// whether rendered in one go or step by step as a run goes, its silences written as zeros.
#include "machine/wav_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace gx {
namespace {

constexpr uint64_t kMs = 1'000'000;

// A note at `at` (10 ms unless told), keyed off 50 ms later.
void queueNote(FmPorts& fm, uint64_t at = 10 * kMs) {
    fm.advanceTo(at);
    const uint8_t note[][2] = {{0x23, 0x21}, {0x43, 0x00}, {0x63, 0xF0},
                               {0x83, 0x0F}, {0xA0, 0x00}, {0xB0, 0x32}};
    for (const auto& rv : note) {
        fm.out(0x388, rv[0]);
        fm.out(0x389, rv[1]);
    }
    fm.advanceTo(at + 50 * kMs);
    fm.out(0x388, 0xB0);
    fm.out(0x389, 0x12);
}

// Held at F-number 0 with the key on, as the refusal sweep leaves the chip: silent once the
// high-pass has taken the steady level away.
void holdAtFNumberZero(FmPorts& fm, uint64_t at) {
    fm.advanceTo(at);
    const uint8_t hold[][2] = {{0xA0, 0x00}, {0xB0, 0x20}};
    for (const auto& rv : hold) {
        fm.out(0x388, rv[0]);
        fm.out(0x389, rv[1]);
    }
}

std::vector<uint8_t> bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WavFileTest : public ::testing::Test {
  protected:
    test::TempDir scratch;
    const std::filesystem::path dir = scratch.path();
};

TEST_F(WavFileTest, HoldsTheSynthesizersSoundUpToTheGivenTime) {
    FmPorts forFile, forSynth;
    queueNote(forFile);
    queueNote(forSynth);
    const auto path = (dir / "note.wav").string();
    test::renderWav(forFile, 22050, 100 * kMs + 1, path);  // samples before 100.000001 ms: 2206

    FmSynth synth(forSynth, 22050);
    std::vector<int16_t> expected(2206);
    synth.render(expected.data(), expected.size());

    const test::WavSound sound = test::readWav(path);
    EXPECT_EQ(sound.sampleRate, 22050);
    EXPECT_EQ(sound.samples, expected);

    const auto b = bytesOf(path);
    ASSERT_EQ(b.size(), 44u + 2 * 2206);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 36 + 2 * 2206);
    EXPECT_EQ(b[40] | b[41] << 8 | b[42] << 16 | b[43] << 24, 2 * 2206);
    EXPECT_EQ(b[28] | b[29] << 8 | b[30] << 16, 44100);  // bytes a second
}

TEST_F(WavFileTest, RecordingStepByStepGivesTheSameFile) {
    FmPorts once, steps;
    queueNote(once);
    queueNote(steps);
    test::renderWav(once, 44100, 100 * kMs, (dir / "once.wav").string());
    {
        WavRecorder recorder(steps, 44100, (dir / "steps.wav").string());
        for (uint64_t t = 0; t <= 100 * kMs; t += 3 * kMs + 333) recorder.renderUntil(t);
        recorder.renderUntil(100 * kMs);
        recorder.renderUntil(50 * kMs);  // time already recorded: nothing more
        recorder.finish();
        EXPECT_EQ(recorder.framesWritten(), 4410u);
    }
    EXPECT_EQ(bytesOf(dir / "steps.wav"), bytesOf(dir / "once.wav"));
}

// Long silences (the chip at rest) in the middle and at the end: the file still holds every
// sample a synth that never rests gives, and has the length of all of them.
TEST_F(WavFileTest, SilencesAreWrittenAsZerosAndTheFileEndsInOne) {
    FmPorts forFile, forSynth;
    for (FmPorts* fm : {&forFile, &forSynth}) {
        queueNote(*fm);
        holdAtFNumberZero(*fm, 40 * kMs);
        queueNote(*fm, 5'000 * kMs);
        holdAtFNumberZero(*fm, 5'030 * kMs);
    }
    const auto path = (dir / "quiet.wav").string();
    {
        WavRecorder recorder(forFile, 44100, path);
        for (uint64_t t = 0; t <= 12'000 * kMs; t += 10 * kMs) recorder.renderUntil(t);
        recorder.finish();
    }
    FmSynth synth(forSynth, 44100, /*mayRest=*/false);
    std::vector<int16_t> expected(44100 * 12);
    synth.render(expected.data(), expected.size());
    EXPECT_EQ(test::readWav(path).samples, expected);
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 2 * expected.size());
}

TEST_F(WavFileTest, UnwritablePathIsReported) {
    FmPorts fm;
    EXPECT_THROW(test::renderWav(fm, 44100, kMs, (dir / "missing" / "x.wav").string()),
                 std::runtime_error);
    EXPECT_THROW(test::readWav((dir / "none.wav").string()), std::runtime_error);
}

}  // namespace
}  // namespace gx
