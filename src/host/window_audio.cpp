// The window host's sound: the FM chip played on the audio device, and the bus clock that
// stamps the chip's register writes kept with what the device has played.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "host/window_impl.h"
#include "machine/fm_synth.h"

namespace gx {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kAudioFrames = 512;  // about 11 ms: the refusal tone starts with the refusal

void audioCallback(void* user, Uint8* stream, int len) {
    static_cast<FmSynth*>(user)->render(reinterpret_cast<int16_t*>(stream),
                                        static_cast<size_t>(len) / sizeof(int16_t));
}

}  // namespace

void WindowHost::Impl::openAudio() {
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
    synth = std::make_unique<FmSynth>(fm, kSampleRate);
    const bool opened = openDevice();
    restoreStderr();
    if (!opened) {
        std::cerr << "gambolix: no sound device (" << SDL_GetError() << "); playing silently\n";
        synth.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    audioMarginNs = 1'000'000'000ULL * kAudioFrames / kSampleRate;
}

bool WindowHost::Impl::openDevice() {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioFrames;
    want.callback = audioCallback;
    want.userdata = synth.get();
    // SDL converts to whatever the device takes, so the synthesizer always renders this.
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio != 0) SDL_PauseAudioDevice(audio, 0);
    return audio != 0;
}

void WindowHost::Impl::closeAudio() {
    if (audio) SDL_CloseAudioDevice(audio);
    audio = 0;
    synth.reset();
}

void WindowHost::Impl::keepBusClock() {
    // Register writes are stamped with the bus time; keeping the bus a little ahead of what the
    // audio thread has rendered makes a write sound at once.
    if (synth) {
        // A silent chip costs nothing: once the stream has been all zeros for a while the
        // device is closed (a paused one still runs its thread), and the next register write
        // opens it again. The stream's time stands still meanwhile, so the write is stamped
        // one buffer past where the sound stopped and plays as soon as the device runs.
        if (audio && synth->quietFor(kQuietBeforeSleepMs)) {
            SDL_CloseAudioDevice(audio);
            audio = 0;
        } else if (!audio && !synth->quietFor(0)) {
            if (!openDevice()) {
                std::cerr << "gambolix: the sound device could not be opened again ("
                          << SDL_GetError() << "); playing silently\n";
                synth.reset();
                return keepBusClock();
            }
        }
        fm.advanceTo(synth->streamTimeNs() + audioMarginNs);
        return;
    }
    // Without a sound device the bus follows the real time, and the writes fall silent when
    // their time comes, as if a sound output had taken them.
    const uint64_t elapsed = nowNs() - startNs;
    fm.advanceTo(elapsed);
    FmWrite dropped;
    while (fm.takeDue(elapsed, dropped)) {
    }
}

}  // namespace gx
