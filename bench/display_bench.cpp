// The drawing routines against their floors: the event wait's pass, the whole board, one picture
// load and the slide-in. Each floor does only what the routine cannot avoid: the same file reads
// (open, read, close), the same puts, the same byte copies.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_machine.h"

namespace gx::bench {
namespace {

// The pass sees the pawn it started from and the empty square the pointer is over, as in the
// middle of a move.
constexpr int kFromCol = 4, kFromRow = 6, kCursorCol = 4, kCursorRow = 4;
// A piece on a dark square: the picture of one square draw.
const char* const kPicture = "king10";

void placeSquares(Game& game) {
    game.fromCol = kFromCol;
    game.fromRow = kFromRow;
    game.cursorCol = kCursorCol;
    game.cursorRow = kCursorRow;
}

void eventWaitGame(benchmark::State& state) {
    StartedGame g;
    placeSquares(g.game);
    // The key waiting at the first poll ends the wait after that pass.
    g.bm.pacer.keyAtPoll = std::string(1, 'x');
    const int64_t pollsBefore = g.bm.pacer.polls;
    for (auto _ : state) {
        g.game.lastKey.clear();
        g.game.eventWait();
    }
    if (g.bm.pacer.polls - pollsBefore != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the event wait made more than one pass per call");
}

void eventWaitFloor(benchmark::State& state) {
    StartedGame g;
    Game& game = g.game;
    std::vector<std::string> files;
    std::vector<uint8_t> fromRecord, cursorRecord;
    for (const auto& f : pictureFiles(game.squarePictureName(kFromCol, kFromRow)))
        files.push_back(f);
    for (const auto& f : pictureFiles(game.squarePictureName(kCursorCol, kCursorRow)))
        files.push_back(f);
    game.loadPictureInto(game.squarePictureName(kFromCol, kFromRow), fromRecord);
    game.loadPictureInto(game.squarePictureName(kCursorCol, kCursorRow), cursorRecord);
    Screen& screen = g.bm.screen;
    const int fromX = game.boardLeft + kFromCol * 20, fromY = game.boardTop + kFromRow * 20;
    const int cursorX = game.boardLeft + kCursorCol * 20, cursorY = game.boardTop + kCursorRow * 20;
    for (auto _ : state) {
        for (const auto& f : files) openReadClose(f);
        screen.putImage(fromX, fromY, fromRecord);
        screen.putImage(cursorX, cursorY, cursorRecord);
    }
}

void drawBoardGame(benchmark::State& state) {
    StartedGame g;
    for (auto _ : state) g.game.drawBoard();
}

void drawBoardFloor(benchmark::State& state) {
    StartedGame g;
    std::vector<std::string> files;
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            for (const auto& f : pictureFiles(g.game.squarePictureName(c, r))) files.push_back(f);
    for (auto _ : state)
        for (const auto& f : files) openReadClose(f);
}

void loadPictureGame(benchmark::State& state) {
    StartedGame g;
    g.game.pictureName = kPicture;
    for (auto _ : state) {
        g.game.loadPicture();
        benchmark::DoNotOptimize(g.game.pictureBuffer.data());
    }
}

void loadPictureFloor(benchmark::State& state) {
    const auto files = pictureFiles(kPicture);
    for (auto _ : state)
        for (const auto& f : files) openReadClose(f);
}

// The board drawn where newGame first draws it, ready to slide; its screen is kept as a whole
// screen image so that every run starts from it.
struct SlideStart {
    StartedGame g;
    std::vector<uint8_t> screenImage = std::vector<uint8_t>(4 + Screen::kWidth * Screen::kHeight);

    SlideStart() {
        Game& game = g.game;
        g.bm.screen.clear();
        game.boardLeft = (320 - 8 * game.squareSize) / 2;
        game.boardTop = (200 - 8 * game.squareSize) / 2;
        game.drawBoard();
        g.bm.screen.getImage(0, 0, Screen::kWidth - 1, Screen::kHeight - 1, screenImage);
    }
    void restore() { g.bm.screen.putImage(0, 0, screenImage); }
};

// The passes one slide-in makes on the data set (51 for a board whose probe pixel is never 0).
int64_t slidePasses() {
    SlideStart s;
    const int64_t before = s.g.bm.pacer.frames;
    s.g.game.slideBoardIn();
    return s.g.bm.pacer.frames - before;
}

void slideInGame(benchmark::State& state) {
    SlideStart s;
    const int64_t before = s.g.bm.pacer.frames;
    for (auto _ : state) {
        state.PauseTiming();
        s.restore();
        state.ResumeTiming();
        s.g.game.slideBoardIn();
    }
    const int64_t passes = (s.g.bm.pacer.frames - before) / state.iterations();
    if (passes == 0) state.SkipWithError("the board did not slide");
    state.counters["passes"] = static_cast<double>(passes);
}

void slideInFloor(benchmark::State& state) {
    // The same 14 strips of 20 by 199 pixels a pass, each copied out row by row and back one
    // pixel further right, with memmove on a plain array. The strip width is hidden from the
    // compiler so that each row is one memmove call, as in the screen's image get and put.
    SlideStart s;
    const int64_t passes = slidePasses();
    std::vector<uint8_t> pixels(s.g.bm.screen.pixels().begin(), s.g.bm.screen.pixels().end());
    std::vector<uint8_t> strip(4001 * 4);
    const std::vector<uint8_t> start = pixels;
    size_t width = 20;
    benchmark::DoNotOptimize(width);
    constexpr size_t kStride = Screen::kWidth;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = start;
        state.ResumeTiming();
        for (int64_t pass = 0; pass < passes; ++pass) {
            for (size_t x = 295; x >= 16; x -= 20) {
                for (size_t r = 0; r < 199; ++r)
                    std::memmove(&strip[r * width], &pixels[(1 + r) * kStride + x], width);
                for (size_t r = 0; r < 199; ++r)
                    std::memmove(&pixels[(1 + r) * kStride + x + 1], &strip[r * width], width);
            }
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["passes"] = static_cast<double>(passes);
}

// The true floor of the slide-in: the band of 280 by 199 pixels its strips cover moved one pixel
// right, a memmove a row, as many times as the slide makes passes. The routine copies strips out
// and back through a buffer, as the original did with its image get and put.
void slideInBandFloor(benchmark::State& state) {
    SlideStart s;
    const int64_t passes = slidePasses();
    std::vector<uint8_t> pixels(s.g.bm.screen.pixels().begin(), s.g.bm.screen.pixels().end());
    const std::vector<uint8_t> start = pixels;
    size_t width = 280;
    benchmark::DoNotOptimize(width);
    constexpr size_t kStride = Screen::kWidth;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = start;
        state.ResumeTiming();
        for (int64_t pass = 0; pass < passes; ++pass)
            for (size_t r = 0; r < 199; ++r)
                std::memmove(&pixels[(1 + r) * kStride + 17], &pixels[(1 + r) * kStride + 16],
                             width);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["passes"] = static_cast<double>(passes);
}

// The part of start-up that is the program's own: from the mouse start-up to the first frame
// with the board in place and the side panel drawn (the slide-in unpaced). No floor: it reads
// the data file and 140 picture files and slides the board, each measured on its own above.
void firstFrame(benchmark::State& state) {
    for (auto _ : state) {
        StartedGame g;
        benchmark::DoNotOptimize(g.bm.screen.pixels().data());
    }
}

BENCHMARK(eventWaitGame)->Name("eventWait pass/game");
BENCHMARK(eventWaitFloor)->Name("eventWait pass/floor");
BENCHMARK(drawBoardGame)->Name("drawBoard/game");
BENCHMARK(drawBoardFloor)->Name("drawBoard/floor");
BENCHMARK(loadPictureGame)->Name("loadPicture/game");
BENCHMARK(loadPictureFloor)->Name("loadPicture/floor");
BENCHMARK(slideInGame)->Name("slideBoardIn/game")->Unit(benchmark::kMicrosecond);
BENCHMARK(slideInFloor)->Name("slideBoardIn/floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(slideInBandFloor)->Name("slideBoardIn band/floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(firstFrame)->Name("startUp + newGame")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gx::bench
