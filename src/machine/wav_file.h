// The sound of a headless run, written to a WAV file (16-bit mono PCM) in virtual time.
//
// The headless runner makes a WavRecorder at start-up and, at every poll, after moving the bus
// clock to its virtual time, calls renderUntil with that time; at the end it calls finish. The
// recorder renders the FM chip's sound only as far as the run has come, so the queue of the FM
// ports stays short and the file grows as the run goes. Silence (the chip at rest, see FmSynth)
// is not rendered: the recorder counts it and writes its zeros when sound or the end follows, a
// long stretch as a hole in the file (it reads as zeros all the same). renderWav does the same in
// one go, for a runner that renders only at its end (the ports then hold every write of the run
// until then; see FmPorts::kQueueCapacity for what happens beyond four sweeps).
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "machine/fm_ports.h"
#include "machine/fm_synth.h"

namespace gx {

class WavRecorder {
  public:
    // Opens the file; throws std::runtime_error with a one-line message when it cannot.
    WavRecorder(FmPorts& ports, int sampleRate, const std::string& path);
    // Finishes the file if finish was not called (errors are then ignored).
    ~WavRecorder();
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    // Renders every sample that lies before untilNs (virtual time since the run began).
    void renderUntil(uint64_t untilNs);
    // Writes the header's sizes and closes the file; throws std::runtime_error on a write error.
    void finish();
    uint64_t framesWritten() const { return frames_; }

  private:
    FmSynth synth_;
    int sampleRate_;
    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t frames_ = 0;
    uint64_t zeroFrames_ = 0;  // silence counted but not yet in the file
    void writeZeros(uint64_t frames);
    // The first write that failed, with the system's reason for it.
    void fail() {
        if (!failed_) error_ = errno;
        failed_ = true;
    }
    bool failed_ = false;
    int error_ = 0;
};

// Renders the sound from time 0 to untilNs into a new WAV file at path.
void renderWav(FmPorts& ports, int sampleRate, uint64_t untilNs, const std::string& path);

// A 16-bit mono PCM WAV file read back (for tests that listen to a run).
struct WavSound {
    int sampleRate = 0;
    std::vector<int16_t> samples;
};
// Throws std::runtime_error when the file is missing or not 16-bit mono PCM.
WavSound readWav(const std::string& path);

}  // namespace gx
