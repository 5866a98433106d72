#include "host/window/audio_out.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "host/window/sdl_window.h"

namespace gx {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kAudioFrames = 512;  // about 11 ms: the refusal tone starts with the refusal

void audioCallback(void* user, Uint8* stream, int len) {
    static_cast<FmSynth*>(user)->render(reinterpret_cast<int16_t*>(stream),
                                        static_cast<size_t>(len) / sizeof(int16_t));
}

}  // namespace

AudioOut::AudioOut(FmPorts& fm, bool mute) : fm_(fm) {
    if (!mute) open();
    startNs_ = nowNs();
}

AudioOut::~AudioOut() {
    close();
}

void AudioOut::open() {
    // The sound libraries below SDL (alsa-lib above all) print their own complaints when there
    // is no device; the one line below says all a player needs to know.
    const int savedStderr = ::dup(STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStderr >= 0 && devNull >= 0) ::dup2(devNull, STDERR_FILENO);
    if (devNull >= 0) ::close(devNull);
    auto restoreStderr = [&] {
        if (savedStderr < 0) return;
        ::dup2(savedStderr, STDERR_FILENO);
        ::close(savedStderr);
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        restoreStderr();
        std::cerr << "gambolix: no sound device (" << SDL_GetError() << "); playing silently\n";
        return;
    }
    synth_ = std::make_unique<FmSynth>(fm_, kSampleRate);
    const bool opened = openDevice();
    restoreStderr();
    if (!opened) {
        std::cerr << "gambolix: no sound device (" << SDL_GetError() << "); playing silently\n";
        synth_.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    marginNs_ = 1'000'000'000ULL * kAudioFrames / kSampleRate;
}

bool AudioOut::openDevice() {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioFrames;
    want.callback = audioCallback;
    want.userdata = synth_.get();
    // SDL converts to whatever the device takes, so the synthesizer always renders this.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    return device_ != 0;
}

void AudioOut::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    synth_.reset();
}

void AudioOut::keepBusClock() {
    if (synth_) {
        // A paused device still runs its thread, so a quiet one is closed. The stream's time
        // stands still meanwhile, so the next write is stamped one buffer past where the sound
        // stopped and plays as soon as the device runs.
        if (device_ && synth_->quietFor(kQuietBeforeSleepMs)) {
            SDL_CloseAudioDevice(device_);
            device_ = 0;
        } else if (!device_ && !synth_->quietFor(0)) {
            if (!openDevice()) {
                std::cerr << "gambolix: the sound device could not be opened again ("
                          << SDL_GetError() << "); playing silently\n";
                synth_.reset();
                return keepBusClock();
            }
        }
        fm_.advanceTo(synth_->streamTimeNs() + marginNs_);
        return;
    }
    // Without a sound device the bus follows the real time, and the writes fall silent when
    // their time comes, as if a sound output had taken them.
    const uint64_t elapsed = nowNs() - startNs_;
    fm_.advanceTo(elapsed);
    FmWrite dropped;
    while (fm_.takeDue(elapsed, dropped)) {
    }
}

}  // namespace gx
