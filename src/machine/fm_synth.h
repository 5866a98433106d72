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
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/fm_ports.h"

namespace gx {

class FmSynth {
  public:
    FmSynth(FmPorts& ports, int sampleRate);
    ~FmSynth();
    // Renders `frames` mono samples, applying each queued write when the sample stream reaches
    // its time (sample n lies at n / sampleRate seconds; a write is applied before the first
    // sample at or after its stamp). Called from the audio thread in a window, or by the
    // headless WAV writer.
    void render(int16_t* out, size_t frames);
    // The time in the sample stream reached so far, in nanoseconds (safe from any thread). A
    // window host keeps the bus clock at least this far, plus a small margin, at each poll.
    uint64_t streamTimeNs() const;
    int sampleRate() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gx
