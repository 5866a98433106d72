// The sound of a headless run, written to a WAV file (16-bit mono PCM) in virtual time.
//
// The headless runner makes a WavRecorder at start-up and, at every poll, after moving the bus
// clock to its virtual time, calls renderUntil with that time; at the end it calls finish. The
// recorder renders the FM chip's sound only as far as the run has come, so the queue of the FM
// ports stays short and the file grows as the run goes. Silence (the chip at rest, see FmSynth)
// is not rendered: the recorder counts it and writes its zeros when sound or the end follows, a
// long stretch as a hole in the file (it reads as zeros all the same). Rendered in one go at
// a run's end instead, the ports hold every write of the run until then (see
// FmPorts::kQueueCapacity for what happens beyond four sweeps).
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/fm_ports.h"
#include "machine/fm_synth.h"

namespace gx {

class WavRecorder {
  public:
    // Opens the file, without touching what it holds until the first samples are ready; throws
    // std::runtime_error with a one-line message when it cannot.
    WavRecorder(FmPorts& ports, int sampleRate, const std::string& path);
    // Finishes the file if finish was not called.
    ~WavRecorder();
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    // Renders every sample that lies before untilNs (virtual time since the run began). A write
    // that fails stops the file where it is, whole; the run goes on.
    void renderUntil(uint64_t untilNs);
    // Writes what is left and closes the file. False when a write failed.
    bool finish();
    uint64_t framesWritten() const { return frames_; }
    // The level of the samples written, in percent of the chip's (see FmSynth::setVolume).
    void setVolume(int percent) { synth_.setVolume(percent); }
    // The message of a failed write, once: the caller says it when it happens.
    std::optional<std::string> takeFailure();
    bool failed() const { return failed_; }

  private:
    void writeZeros(uint64_t frames);
    void flush();
    void writeHeader();
    bool writeAll(const uint8_t* data, size_t size, off_t at);
    void failWith(int error);

    FmSynth synth_;
    int sampleRate_;
    std::string path_;
    int fd_ = -1;
    std::vector<uint8_t> buffer_;  // samples not yet in the file
    uint64_t frames_ = 0;          // rendered or counted
    uint64_t zeroFrames_ = 0;      // silence counted but not yet in the buffer or the file
    uint64_t fileFrames_ = 0;      // in the file
    uint64_t shownFrames_ = 0;     // as the header in the file counts them
    bool started_ = false;
    bool failed_ = false;
    std::string failure_;
    bool failureTaken_ = false;
};

}  // namespace gx
