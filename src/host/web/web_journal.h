// The page's journal: the session written down as it is played, in the journal's format, and
// kept in the browser's storage by the page (gambolix.js), so that a reload, a closed tab or a
// crashed browser comes back to the board it left. As the window's journal does, it begins only
// once the player's input has changed the board: a start and a reload, or a resume and a reload,
// leave the game kept before as it was.
#pragma once

#include <string>

#include "host/replay/line_sink.h"

namespace gx {

class WebJournal : public LineSink {
  public:
    // `bundledSet`: the session plays the data set the page bundles, which a reload plays again;
    // a session on a dropped set is kept too, but not taken up by a reload.
    explicit WebJournal(bool bundledSet) : bundledSet_(bundledSet) {}

    // Lines that go first into the journal once it begins (a resumed session's lines).
    void startWith(const std::string& lines) { write(lines); }
    void write(const std::string& lines) override;
    // The player's input has changed the board: the journal begins, if it has not, and notes the
    // game's moves so far and the position ("# board 3 rnbqkbnr/...").
    void boardChanged(int moves, const std::string& position);

    // Everything the session has written, kept or not yet.
    const std::string& text() const { return text_; }
    bool begun() const { return begun_; }

  private:
    bool bundledSet_;
    bool begun_ = false;
    std::string text_;
};

}  // namespace gx
