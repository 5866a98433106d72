// What the window needs of X11 itself: Xlib's error handler made to forgive one harmless refusal
// that SDL's window close can bring, and the connection to wait on beside the gamepads.
#pragma once

struct SDL_Window;

namespace gx {

// Installs the handler once, when there is an X display; call it before SDL_Init.
void forgiveStaleWakeups();

// The descriptor of a window's connection to its X server, to wait on; -1 for a window that is
// not an X11 one.
int x11ConnectionFd(SDL_Window* window);

}  // namespace gx
