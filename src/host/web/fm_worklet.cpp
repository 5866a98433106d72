// The FM chip in the browser's audio worklet: a module of its own, run on the audio thread, that
// takes the register writes the page sends it, each stamped with its time in the audio stream,
// and renders them through the same ports and synthesizer as the window's audio thread.
#include <cstdint>
#include <memory>

#include "machine/fm_ports.h"
#include "machine/fm_synth.h"

namespace {

constexpr size_t kMaxFrames = 1024;

struct Chip {
    explicit Chip(int rate) : synth(ports, rate) {}
    gx::FmPorts ports;
    gx::FmSynth synth;
    int16_t samples[kMaxFrames] = {};
    float out[kMaxFrames] = {};
    uint32_t writes = 0;
};

std::unique_ptr<Chip> chip;
// The level of what the chip gives, in percent of its own, kept from one chip to the next.
int volume = gx::FmSynth::kFullVolume;

}  // namespace

extern "C" {

// A new chip, as at power-on, rendering `rate` samples a second.
void gx_fm_reset(int rate) {
    chip.reset();
    chip = std::make_unique<Chip>(rate);
    chip->synth.setVolume(volume);
}

// The level of what gx_fm_render gives from now on, as the window's volume: 100 is the chip's
// own, 0 silence.
void gx_fm_volume(int percent) {
    volume = percent;
    if (chip) chip->synth.setVolume(percent);
}

// Queues a write to be applied when the stream reaches `streamNs`. The ports stamp a write with
// the bus time at which its value reaches 0x389, two accesses after the clock is set here; a
// write whose time has passed is applied at once, in order.
void gx_fm_write(double streamNs, int reg, int value) {
    constexpr uint64_t kTwoAccesses = 2 * gx::FmPorts::kAccessNs;
    const uint64_t at = streamNs > 0 ? static_cast<uint64_t>(streamNs) : 0;
    chip->ports.advanceTo(at > kTwoAccesses ? at - kTwoAccesses : 0);
    chip->ports.out(gx::FmPorts::kAddressPort, static_cast<uint8_t>(reg));
    chip->ports.out(gx::FmPorts::kDataPort, static_cast<uint8_t>(value));
    ++chip->writes;
}

// Renders `frames` samples (at most 1024) and returns them as floats in -1..1.
float* gx_fm_render(int frames) {
    const size_t n = frames < 0                                 ? 0
                     : static_cast<size_t>(frames) > kMaxFrames ? kMaxFrames
                                                                : frames;
    chip->synth.render(chip->samples, n);
    for (size_t i = 0; i < n; ++i) chip->out[i] = chip->samples[i] / 32768.0f;
    return chip->out;
}

// The writes taken since the last reset, and those still waiting for their time.
uint32_t gx_fm_writes() {
    return chip->writes;
}
uint32_t gx_fm_queued() {
    return static_cast<uint32_t>(chip->ports.queued());
}

// Whether no write waits and the chip itself, at any volume, has given only silence for the
// last `ms` milliseconds.
int gx_fm_quiet_for(int ms) {
    return ms >= 0 && chip->synth.quietFor(static_cast<unsigned>(ms)) ? 1 : 0;
}

}  // extern "C"
