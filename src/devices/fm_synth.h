// The OPL2 behind the FM ports: an emulated chip that takes the queued register writes at their
// bus times and renders the sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/fm_ports.h"

namespace gx {

class FmSynth {
public:
    FmSynth(FmPorts& ports, int sampleRate);
    ~FmSynth();
    // Renders `frames` mono samples, applying each queued write when the sample stream reaches
    // its time. Called from the audio thread in a window, or by the headless WAV writer.
    void render(int16_t* out, size_t frames);
    // The time in the sample stream reached so far, in nanoseconds (safe from any thread). A
    // window host keeps the bus clock at least this far, plus a small margin, at each poll.
    uint64_t streamTimeNs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gx
