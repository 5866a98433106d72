// A code asked for over the picture before a run can start (a room's, when none was given on the
// command line): a page in the help's look with a title, the question, the code as typed so far,
// why the last one was refused, and its keys. Drawn over the whole frame being presented, never
// into the screen, so that no screenshot or recording holds it. Pure: the window feeds it what
// is typed and draws it; whoever asked judges the code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/overlay/help_overlay.h"

namespace gx {

struct CodePrompt {
    std::string title;     // "Join a room"
    std::string question;  // "The room's code:"
    std::string enter;     // what Enter does: "join"
    std::string refusal;   // said once a code has been refused
    std::string typed;     // letters, digits and dashes, at most kMaxChars
    bool refused = false;  // the last code given was refused: the refusal shows

    // As many as the page's line holds, after its mark and before the cursor.
    static constexpr size_t kMaxChars = 35;

    // Adds the letters, digits and dashes of `text` (typed, or pasted) while there is room;
    // anything else in it is left out. Whether the code changed.
    bool type(std::string_view text);
    // Takes the last character back (Backspace); whether there was one.
    bool erase();
    // The page's lines.
    std::vector<HelpLine> lines() const;
};

// Draws the page over a whole 320x200 frame.
void drawCodePrompt(std::span<uint32_t> frame, const CodePrompt& prompt,
                    const HelpColours& colours = {});

}  // namespace gx
