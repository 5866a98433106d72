// Xlib's error handler made to forgive one harmless refusal that SDL's window close can bring.
#pragma once

namespace gx {

// Installs the handler once, when there is an X display; call it before SDL_Init.
void forgiveStaleWakeups();

}  // namespace gx
