// Fuzzes the game data file: each input is a chessdat.dat, read by the game's own loadGameData.
// Ending with a fatal error (the file ends too early, an item is too long) is an outcome the game
// allows; anything the sanitizers see, or any other exception, is a fault. The values read are
// then turned into the picture names the board would ask for, as the first new game does, since
// those are what a strange code or shade reaches first.
#include <cstdint>
#include <sstream>

#include "fuzz/scratch_dir.h"
#include "game/shell/game.h"
#include "machine/errors.h"
#include "machine/pc.h"

namespace {

std::ostringstream* console = nullptr;
gx::Pc* pc = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gx::fuzz::makeScratchDir();
    console = new std::ostringstream;
    pc = new gx::Pc(gx::Files(gx::fuzz::scratchDir().path.string()), {.console = console});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gx::fuzz::writeFile("chessdat.dat", data, size);
    gx::Game game(pc->machine());
    try {
        game.loadGameData();
    } catch (const gx::FatalError& e) {
        const bool allowed = e.text() == gx::kInputPastEnd || e.text() == gx::kSubscriptOutOfRange;
        if (!allowed || e.file() != "chessdat.dat") __builtin_trap();
        return 0;
    }
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r) game.board[c][r] = game.startPosition[c][r];
    size_t total = 0;
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r) {
            total += game.squarePictureName(c, r).size();
            total += static_cast<size_t>(gx::sideOf(game.board[c][r]));
        }
    for (int i = 2; i <= 13; ++i) total += game.pictureNames[i].size();
    return total == SIZE_MAX ? 1 : 0;
}
