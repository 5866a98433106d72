// Sound: the FM chip played on the audio device, and the bus clock that stamps the chip's
// register writes kept with what the device has played. A silent chip costs nothing: once the
// stream has been all zeros for a while the device is closed, and the next write opens it again.
// Without a device the bus follows the real time and the writes fall silent when their time
// comes.
//
// Touches: the audio device, the FM ports' bus clock and queue.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "machine/fm_ports.h"
#include "machine/fm_synth.h"

namespace gx {

class AudioOut {
  public:
    // Opens the device, unless `mute`; without one the game plays silently, said once.
    AudioOut(FmPorts& fm, bool mute);
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Keeps the bus a little ahead of what the audio thread has rendered, so that a write sounds
    // at once; closes the device after a spell of silence and opens it for the next write.
    void keepBusClock();

    // How long the stream must have been all zeros before the device is closed.
    static constexpr unsigned kQuietBeforeSleepMs = 500;

  private:
    void open();
    bool openDevice();
    void close();

    FmPorts& fm_;
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<FmSynth> synth_;
    uint64_t marginNs_ = 0;
    uint64_t startNs_ = 0;  // the bus clock's start, for the time without a device
};

}  // namespace gx
