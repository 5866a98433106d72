// The OPL2 behind the FM ports: an emulated chip that takes the queued register writes at their
// bus times and renders the sound.
//
// The emulation is the Nuked OPL3 core of libadplug, which runs an OPL2 register set exactly.
// Two things a real OPL2 does differently are handled here: it ignores the waveform registers
// 0xE0..0xF5 (every operator plays a sine) while bit 5 of register 0x01 is clear, so their values
// are kept aside and reach the core only while that bit is set; and it has one output, so the
// left channel of the core's stereo output is taken. The output then passes a 5 Hz high-pass, as a
// sound card's AC-coupled output did, so that a channel held at F-number 0 is silent, not a
// steady offset.
//
// Resting: most of the time the chip is silent, or holds a steady level (a channel keyed on at
// F-number 0, as the refusal sweep leaves it). When no operator can change its output without a
// write (every phase stands still, every envelope holds, no tremolo reaches a sounding operator,
// the feedback has settled, no write waits inside the core and rhythm mode is off), the synth
// stops running the core and feeds that steady level through the high-pass itself. It moves the
// core's free-running counters (the envelope and LFO timer, the tremolo and vibrato positions, the
// noise register, the resampler and the write buffer's clock) on by the chip samples it skipped,
// so the next write, applied at its own sample, wakes a core in exactly the state a core that ran
// all along would be in: the stream is the same sample for sample.
//
// Threads: render() and skipSilence() run on one thread at a time (the audio callback in a
// window, the WAV writer headless); streamTimeNs(), quietFor() and resting() may be called from
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/fm_ports.h"

namespace gx {

class FmSynth {
  public:
    // With mayRest false the core runs on through silence (a reference for tests and benchmarks).
    FmSynth(FmPorts& ports, int sampleRate, bool mayRest = true);
    ~FmSynth();
    // Renders `frames` mono samples, applying each queued write when the sample stream reaches
    // its time (sample n lies at n / sampleRate seconds; a write is applied before the first
    // sample at or after its stamp). Called from the audio thread in a window, or by the
    // headless WAV writer.
    void render(int16_t* out, size_t frames);
    // Moves the stream on by at most maxFrames samples that are known to be zeros (the core
    // rests, what the high-pass still lets through rounds to zero, and no write falls among
    // them), without producing them; returns how many (0 when the next sample may not be zero).
    // For the WAV writer, which then writes the zeros itself; render() gives the same samples,
    // only slower.
    uint64_t skipSilence(uint64_t maxFrames);
    // The time in the sample stream reached so far, in nanoseconds (safe from any thread). A
    // window host keeps the bus clock at least this far, plus a small margin, at each poll.
    uint64_t streamTimeNs() const;
    int sampleRate() const;

    // True when no write is queued and the last `ms` milliseconds of the stream rendered so far
    // were all zeros (safe from any thread). A window host checks it at each poll on the
    // program's thread and stops the audio device's callback while it holds, e.g.
    //     const bool quiet = synth.quietFor(500);
    //     if (quiet != paused) SDL_PauseAudioDevice(device, paused = quiet);
    // Writes are queued only on the program's thread, so none can arrive between the check and
    // the pause; the first write made while paused makes it false, and the device resumes at
    // the next poll. A paused stream does not move, so neither does the bus clock the host
    // derives from it: the write is stamped at most the host's margin past where the stream
    // stopped and plays that soon after the device resumes. (SDL2's pause keeps the device's
    // own thread running, writing silence; closing the device and opening it again stops that
    // too, and the synth, which outlives the device, goes on where it stopped.)
    bool quietFor(unsigned ms) const;
    // Whether the core is resting now (for tests and benchmarks).
    bool resting() const;

    // The level of what render() gives, in percent of the chip's own (100 by default, where the
    // samples are the chip's as they are); safe from any thread. Silence skipped stays zeros.
    void setVolume(int percent);
    static constexpr int kFullVolume = 100;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gx
