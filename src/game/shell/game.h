// The program: its variables, all program-wide, and its routines, which work on them without
// arguments. Each routine is defined in the folder of its subsystem:
//   shell/    startUp, newGame, slideBoardIn, mainLoop, loadGameData, drawTitleBar,
//             drawStatusBar, runCommand, setUpPalette
//   rules/    sideOf, moveEntry, judgeDrop, castlePrompt
//   display/  loadPicture, pictureNameForCode, drawSquare, drawBoard, eventWait, drawSidePanel
//   devices/  buildMouseCode, buildGateway, the mouse operations, writeFm, fmNote,
//             refusalFeedback
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace gx {

// The board codes.
enum : int {
    kDarkSquare = 0,
    kLightSquare = 1,
    kPawn2 = 2,
    kPawn1 = 3,
    kKnight2 = 4,
    kKnight1 = 5,
    kBishop2 = 6,
    kBishop1 = 7,
    kRook2 = 8,
    kRook1 = 9,
    kKing2 = 10,
    kKing1 = 11,
    kQueen2 = 12,
    kQueen1 = 13,
};

inline constexpr const char* kTitle = "Gambolix: By Quillwrights";
inline constexpr const char* kRefusalMessage = "   You can't do that!    ";
inline constexpr const char* kCastlePromptText = "      Castle (Y/N)       ";
inline constexpr const char* kExitHint = "Hit Esc to exit.";
inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";

// The side of a board code: 0 for the empty squares 0 and 1, 2 for an even code, 1 for an odd one.
int sideOf(int code);

// The clock text hh:mm:ss, seconds rounded to the nearest; the hour does not wrap (24:00:00).
std::string clockText(const TimeOfDay& t);

class Game {
  public:
    explicit Game(Machine& machine) : m(machine) {}

    // Runs the program: start-up, then games until Esc. Returns normally when a player leaves.
    void run();

    // ---- shell ----
    void startUp();
    void newGame();
    void slideBoardIn();
    // Runs passes until lastKey is Esc. Returns true when the program should end, false when a
    // new game was asked for (the caller then starts it: nothing recurses).
    bool mainLoop();
    void loadGameData();
    void drawTitleBar();
    void drawStatusBar();
    void runCommand();
    void setUpPalette();

    // ---- rules ----
    void moveEntry();
    void judgeDrop();
    void castlePrompt();

    // ---- display ----
    void loadPicture();
    void pictureNameForCode();
    void drawSquare();
    void drawBoard();
    void eventWait();
    void drawSidePanel();

    // ---- devices ----
    void buildMouseCode();
    void buildGateway();
    int16_t mouseReset();
    void mouseShow();
    void mousePointer(const std::string& state);
    void mouseRange(int16_t& xMin, int16_t& xMax, int16_t& yMin, int16_t& yMax);
    void mouseSpeed(int16_t& n);
    void mouseMove(int16_t& x, int16_t& y);
    void mouseStartUp();
    void writeFm(int16_t& reg, int16_t& value);
    void fmNote();
    void refusalFeedback();

    Machine& m;

    // ---- geometry (start-up) ----
    int squareSize = 0, panelLeft = 0, panelRight = 0, panelTop = 0, panelBottom = 0,
        slideStopX = 0;
    int boardLeft = 0, boardTop = 0;
    std::vector<uint8_t> stripBuffer;

    // ---- board and move state ----
    int board[9][9] = {};                      // board[col][row]; column 8 and row 8 are never used
    int squareShade[8][8] = {};                // [col][row]: 0 dark, 1 light
    int startPosition[8][8] = {};              // [col][row]
    std::array<std::string, 14> pictureNames;  // items 1..12 of the data file, at 2..13
    int cursorCol = 0, cursorRow = 0, fromCol = 0, fromRow = 0;
    int heldPiece = 0;
    std::string heldPieceName, heldPlayer;
    int castleDone[3] = {};  // index 1: king of code 10, index 2: king of code 11
    int moveRefused = 0;
    int targetCode = 0, targetCol = 0, targetRow = 0;
    int drawCol = 0, drawRow = 0;

    // ---- pictures ----
    std::string pictureName;
    std::vector<uint8_t> pictureBuffer;

    // ---- input ----
    std::string lastKey;
    int16_t mouseButtons = 0, mouseX = 0, mouseY = 0;

    // ---- title line ----
    std::string titleText, messageTime;
    int messageAge = 0;

    // ---- sound ----
    int16_t toneFreq = 0;

    // Set by the new-game command; mainLoop then returns so that run() starts the next game.
    bool newGameRequested = false;

    // Loads the picture `name` from its two files into `buffer` (shared by loadPicture, the
    // square drawing and the event wait's own buffer).
    void loadPictureInto(const std::string& name, std::vector<uint8_t>& buffer);
    // The picture a square shows: the base name of its code, then for a piece the shade digit of
    // its square. No side effects (the event wait draws with it).
    std::string squarePictureName(int col, int row) const;
    // Puts the loaded picture `name` with its top-left pixel at (x, y); a put that fails names
    // the picture's image file.
    void putPicture(const std::string& name, const std::vector<uint8_t>& buffer, int x, int y);
    // Puts a loaded square picture at the corner of square (col, row).
    void putSquare(const std::string& name, const std::vector<uint8_t>& buffer, int col, int row);

    // ---- rules helpers ----
    // Reads one key without waiting ("" when none is waiting) with the letters A to Z
    // lower-cased and every other character kept (eventWait and castlePrompt).
    std::string readKeyLowerCased();
};

// The base name of a board code's picture, or nullptr for a code outside 0..13.
const char* pictureBaseName(int code);

}  // namespace gx
