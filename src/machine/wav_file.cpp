// The WAV writer: a RIFF header whose two sizes are filled in at the end, then the samples,
// every number little-endian.
#include "machine/wav_file.h"

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace gx {

namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;
constexpr size_t kHeaderBytes = 44;
constexpr size_t kChunkFrames = 1024;
constexpr size_t kFileBufferBytes = 64 * 1024;

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
uint32_t get16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p) {
    return get16(p) | (get16(p + 2) << 16);
}

std::array<uint8_t, kHeaderBytes> header(int sampleRate, uint64_t frames) {
    const uint32_t dataBytes =
        static_cast<uint32_t>(std::min<uint64_t>(frames * 2, 0xFFFFFFFFu - kHeaderBytes));
    std::array<uint8_t, kHeaderBytes> h{};
    auto tag = [&](size_t at, const char* t) {
        for (int i = 0; i < 4; ++i) h[at + static_cast<size_t>(i)] = static_cast<uint8_t>(t[i]);
    };
    tag(0, "RIFF");
    put32(&h[4], static_cast<uint32_t>(kHeaderBytes - 8) + dataBytes);
    tag(8, "WAVE");
    tag(12, "fmt ");
    put32(&h[16], 16);  // size of the format chunk
    put16(&h[20], 1);   // PCM
    put16(&h[22], 1);   // mono
    put32(&h[24], static_cast<uint32_t>(sampleRate));
    put32(&h[28], static_cast<uint32_t>(sampleRate) * 2);  // bytes a second
    put16(&h[32], 2);                                      // bytes a frame
    put16(&h[34], 16);                                     // bits a sample
    tag(36, "data");
    put32(&h[40], dataBytes);
    return h;
}

}  // namespace

WavRecorder::WavRecorder(FmPorts& ports, int sampleRate, const std::string& path)
    : synth_(ports, sampleRate), sampleRate_(sampleRate), path_(path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_)
        throw std::runtime_error("cannot write the sound file " + path + ": " +
                                 std::strerror(errno));
    std::setvbuf(file_, nullptr, _IOFBF, kFileBufferBytes);
    const auto h = header(sampleRate_, 0);
    if (std::fwrite(h.data(), 1, h.size(), file_) != h.size()) fail();
}

WavRecorder::~WavRecorder() {
    if (!file_) return;
    try {
        finish();
    } catch (const std::exception&) {
    }
}

void WavRecorder::renderUntil(uint64_t untilNs) {
    if (!file_) return;
    // Samples n with n / rate < untilNs seconds.
    const auto target = static_cast<uint64_t>(
        (static_cast<unsigned __int128>(untilNs) * static_cast<unsigned>(sampleRate_) +
         kNsPerSecond - 1) /
        kNsPerSecond);
    std::array<int16_t, kChunkFrames> samples{};
    std::array<uint8_t, 2 * kChunkFrames> bytes{};
    while (frames_ < target) {
        // Silence is counted, not rendered: its zeros are written when sound or the end follows.
        if (const uint64_t quiet = synth_.skipSilence(target - frames_)) {
            zeroFrames_ += quiet;
            frames_ += quiet;
            continue;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunkFrames, target - frames_));
        synth_.render(samples.data(), n);
        writeZeros(zeroFrames_);
        zeroFrames_ = 0;
        for (size_t i = 0; i < n; ++i) put16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
        if (std::fwrite(bytes.data(), 1, 2 * n, file_) != 2 * n) fail();
        frames_ += n;
    }
}

void WavRecorder::writeZeros(uint64_t frames) {
    static constexpr std::array<uint8_t, kFileBufferBytes> kZeros{};
    uint64_t bytes = 2 * frames;
    // A long stretch is skipped over, leaving a hole in the file that reads as zeros; the last
    // two bytes are written so that the file reaches its length even when nothing follows.
    if (bytes > kZeros.size()) {
        if (std::fseek(file_, static_cast<long>(bytes - 2), SEEK_CUR) != 0) fail();
        bytes = 2;
    }
    if (std::fwrite(kZeros.data(), 1, bytes, file_) != bytes) fail();
}

void WavRecorder::finish() {
    if (!file_) return;
    writeZeros(zeroFrames_);
    zeroFrames_ = 0;
    const auto h = header(sampleRate_, frames_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(h.data(), 1, h.size(), file_) != h.size())
        fail();
    if (std::fclose(file_) != 0) fail();
    file_ = nullptr;
    if (failed_)
        throw std::runtime_error("cannot write the sound file " + path_ + ": " +
                                 std::strerror(error_));
}

void renderWav(FmPorts& ports, int sampleRate, uint64_t untilNs, const std::string& path) {
    WavRecorder recorder(ports, sampleRate, path);
    recorder.renderUntil(untilNs);
    recorder.finish();
}

WavSound readWav(const std::string& path) {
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

}  // namespace gx
