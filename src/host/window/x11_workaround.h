// What the window needs of X11 itself: Xlib's error handler made to forgive one harmless refusal
// that SDL's window close can bring, the connection to wait on beside the gamepads, and the
// window's size as the X server has it.
#pragma once

struct SDL_Window;

namespace gx {

// Installs the handler once, when there is an X display; call it before SDL_Init.
void forgiveStaleWakeups();

// The descriptor of a window's connection to its X server, to wait on; -1 for a window that is
// not an X11 one.
int x11ConnectionFd(SDL_Window* window);

// The window's size as the X server has it now, which SDL's own idea of it can miss: without a
// window manager full screen changes nothing, yet SDL takes the window to be as large as the
// screen, and to stay so once it leaves full screen. False for a window that is not an X11 one.
bool x11WindowSize(SDL_Window* window, int* w, int* h);

}  // namespace gx
