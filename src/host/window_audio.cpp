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
    {
        synth = std::make_unique<FmSynth>(fm, kSampleRate);
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kAudioFrames;
        want.callback = audioCallback;
        want.userdata = synth.get();
        // SDL converts to whatever the device takes, so the synthesizer always renders this.
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        restoreStderr();
        if (audio == 0) {
            std::cerr << "gambolix: no sound device (" << SDL_GetError() << "); playing silently\n";
            synth.reset();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        } else {
            audioMarginNs = 1'000'000'000ULL * kAudioFrames / kSampleRate;
            SDL_PauseAudioDevice(audio, 0);
        }
    }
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
