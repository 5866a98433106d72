// gambolix-sdl-floor: SDL alone doing what the game's window does, as the floor its memory and
// idle cost are measured against. It opens a window of the game's size, shows a 320x200 frame in
// it the way the game's window does (scaled into the window's own surface, or with --renderer
// through a renderer and a streaming texture), opens the audio device as the game does, and then
// waits for events until the window is closed or it is signalled.
//   gambolix-sdl-floor [--scale N] [--no-aspect] [--renderer] [--mute]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void silence(void*, Uint8* stream, int len) {
    std::memset(stream, 0, static_cast<size_t>(len));
}

}  // namespace

int main(int argc, char** argv) {
    int scale = 3;
    bool aspect = true, useRenderer = false, mute = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--scale" && i + 1 < argc) {
            scale = std::atoi(argv[++i]);
        } else if (a == "--no-aspect") {
            aspect = false;
        } else if (a == "--renderer") {
            useRenderer = true;
        } else if (a == "--mute") {
            mute = true;
        } else {
            std::fprintf(
                stderr,
                "usage: gambolix-sdl-floor [--scale N] [--no-aspect] [--renderer] [--mute]\n");
            return 2;
        }
    }
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "gambolix-sdl-floor: %s\n", SDL_GetError());
        return 1;
    }
    const int w = 320 * scale, h = (aspect ? 240 : 200) * scale;
    SDL_Window* window = SDL_CreateWindow("gambolix-sdl-floor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "gambolix-sdl-floor: %s\n", SDL_GetError());
        return 1;
    }

    // A frame of 320x200 pixels, 32 bits each, as the game's picture is.
    std::vector<Uint32> pixels(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[y * 320 + x] = 0xFF000000u | (static_cast<Uint32>(x * 255 / 319) << 16) |
                                  (static_cast<Uint32>(y * 255 / 199) << 8);

    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Surface* frame = nullptr;
    if (useRenderer) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STREAMING, 320, 200)
                           : nullptr;
        if (!texture) {
            std::fprintf(stderr, "gambolix-sdl-floor: %s\n", SDL_GetError());
            return 1;
        }
        SDL_UpdateTexture(texture, nullptr, pixels.data(), 320 * 4);
    } else {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        frame = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 320, 200, 32, 320 * 4,
                                                   SDL_PIXELFORMAT_ARGB8888);
    }
    auto present = [&] {
        if (renderer) {
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        } else if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
            SDL_BlitScaled(frame, nullptr, surface, nullptr);
            SDL_UpdateWindowSurface(window);
        }
    };

    SDL_AudioDeviceID audio = 0;
    if (!mute && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = silence;
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (audio) SDL_PauseAudioDevice(audio, 0);
    }
    std::printf("gambolix-sdl-floor: %s, audio %s\n", renderer ? "renderer" : "window surface",
                audio ? "open" : "none");
    std::fflush(stdout);

    // A second of frames, then the wait for events, waking ten times a second as the game does.
    for (int i = 0; i < 60; ++i) {
        present();
        SDL_Delay(16);
    }
    for (bool running = true; running;) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 100) == 1) {
            if (e.type == SDL_QUIT) running = false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) present();
        }
    }
    if (audio) SDL_CloseAudioDevice(audio);
    if (frame) SDL_FreeSurface(frame);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
