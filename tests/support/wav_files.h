// WAV files for tests that listen to a run: the sound of a run rendered into a file in one go,
// and a 16-bit mono PCM file read back.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/fm_ports.h"
#include "machine/wav_file.h"

namespace gx::test {

// Renders the sound from time 0 to untilNs into a new WAV file at path; throws
// std::runtime_error when it cannot be written.
inline void renderWav(FmPorts& ports, int sampleRate, uint64_t untilNs, const std::string& path) {
    WavRecorder recorder(ports, sampleRate, path);
    recorder.renderUntil(untilNs);
    if (!recorder.finish()) throw std::runtime_error(*recorder.takeFailure());
}

struct WavSound {
    int sampleRate = 0;
    std::vector<int16_t> samples;
};

// Throws std::runtime_error when the file is missing or not 16-bit mono PCM.
inline WavSound readWav(const std::string& path) {
    constexpr size_t kHeaderBytes = 44;
    auto get16 = [](const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); };
    auto get32 = [&](const uint8_t* p) { return get16(p) | (get16(p + 2) << 16); };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the sound file " + path + ": " +
                                 std::strerror(errno));
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    auto tagIs = [&](size_t at, const char* t) {
        return b.size() >= at + 4 &&
               std::equal(t, t + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (b.size() < kHeaderBytes || !tagIs(0, "RIFF") || !tagIs(8, "WAVE") || !tagIs(12, "fmt ") ||
        get16(&b[20]) != 1 || get16(&b[22]) != 1 || get16(&b[34]) != 16 || !tagIs(36, "data"))
        throw std::runtime_error("not a 16-bit mono PCM WAV file: " + path);
    WavSound sound;
    sound.sampleRate = static_cast<int>(get32(&b[24]));
    const size_t bytes = std::min<size_t>(get32(&b[40]), b.size() - kHeaderBytes);
    sound.samples.resize(bytes / 2);
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<int16_t>(get16(&b[kHeaderBytes + 2 * i]));
    return sound;
}

}  // namespace gx::test
