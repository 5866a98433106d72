// The title line with its timed messages and the exit hint; the status texts in the side panel.
#include <cstdio>

#include "game/shell/game.h"

namespace gx {

std::string clockText(const TimeOfDay& t) {
    // Hundredths of 50 or more round the seconds up, carrying on into the hours.
    // As the original: the hours do not wrap, so 23:59:59.50 reads 24:00:00.
    int total = (t.hours * 60 + t.minutes) * 60 + t.seconds + (t.hundredths >= 50 ? 1 : 0);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", (total / 3600) % 100, total / 60 % 60,
                  total % 60);
    return text;
}

void Game::drawTitleBar() {
    if (clockText(m.clock.now()) != messageTime) ++messageAge;
    if (messageAge >= 3) titleText = kTitle;
    m.screen.textColour(20);
    const int length = static_cast<int>(titleText.size());
    m.screen.locate(1, (27 - length) / 2 + 14);
    m.screen.print(titleText, false);
    // As the original: the text colour is set again, to the same colour.
    m.screen.textColour(20);
    m.screen.locate(24, 20);
    m.screen.print(kExitHint, false);
}

void Game::drawStatusBar() {
    Screen& s = m.screen;
    s.textColour(15);
    s.locate(2, 2);
    s.print("Status bar", true);
    s.print("", true);
    s.locate(std::nullopt, 2);
    s.print("Piece :", true);
    s.print("", true);
    s.locate(std::nullopt, 4);
    s.print(heldPiece <= 1 ? "none   " : heldPieceName, true);
    s.print("", true);
    s.locate(std::nullopt, 2);
    s.print("Player " + heldPlayer, true);
}

}  // namespace gx
