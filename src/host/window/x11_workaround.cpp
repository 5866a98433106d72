#include "host/window/x11_workaround.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdlib>

namespace gx {
namespace {

XErrorHandler xlibHandler = nullptr;

// Xlib's function of that name, from the library SDL loads itself (held for the program's life),
// or null.
void* xlibFunction(const char* name) {
    static void* const x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    return x11 ? dlsym(x11, name) : nullptr;
}

int onXError(Display* display, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return xlibHandler ? xlibHandler(display, e) : 0;
}

}  // namespace

// SDL wakes its own event wait with an event sent to the window over a second X connection.
// When the window is closed, that event is sent and the window destroyed at once, and the server
// may take the two in the other order: the refusal comes back as SDL_Quit closes that
// connection, and Xlib's default handler would end the program there with status 1. Refusals
// of an event sent to a window that is gone are harmless; every other X error is still Xlib's.
// SDL keeps the handler it finds at start and puts it back before it closes its connections, so
// this is set before SDL_Init.
void forgiveStaleWakeups() {
    static bool installed = false;
    if (installed || !std::getenv("DISPLAY")) return;
    installed = true;
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(xlibFunction("XSetErrorHandler")))
        xlibHandler = set(onXError);
}

int x11ConnectionFd(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return -1;
    return ConnectionNumber(info.info.x11.display);
}

bool x11WindowSize(SDL_Window* window, int* w, int* h) {
    using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
    static const auto get = reinterpret_cast<GetAttributes>(xlibFunction("XGetWindowAttributes"));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!get || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    XWindowAttributes a{};
    if (get(info.info.x11.display, info.info.x11.window, &a) == 0) return false;
    *w = a.width;
    *h = a.height;
    return true;
}

}  // namespace gx
