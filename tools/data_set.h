// The game's data set: chessdat.dat and the 32 picture pairs it draws, built from the art
// sources, checked, and shown as a mock start screen.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/png_image.h"

namespace gx::pic {

// The piece kinds in the order of their board codes: code 2k and 2k+1 are kind k (from 1).
inline constexpr std::array<const char*, 6> kKinds = {"pawn", "knight", "bishop",
                                                      "rook", "king",   "queen"};

struct PanelSpot {
    const char* name;
    int x, y;
};
// The side panel's six pictures at their top-left points.
inline constexpr std::array<PanelSpot, 6> kPanelSpots = {{{"pawn", 20, 80},
                                                          {"knight", 55, 80},
                                                          {"bishop", 20, 115},
                                                          {"rook", 55, 115},
                                                          {"queen", 20, 150},
                                                          {"king", 55, 150}}};

inline constexpr int kBoardLeft = 131, kBoardTop = 20, kSquareSize = 20;

// The base name of a board code: "bsq", "wsq", then kind and side digit ("knight1" for 5).
std::string baseName(int code);
// The 26 board pictures: "bsq", "wsq" and every piece on both shades ("knight10").
std::vector<std::string> boardPictureNames();

using Grid = std::array<std::array<int, 8>, 8>;  // [row][column]
// The shade of square (c, r): the top-left square is light, as on a real board.
int standardShade(int col, int row);
// chessdat.dat: the twelve base names, the 64 shades, then a pair for every square (a code
// the first new game replaces, and the start code), row by row, lines ending in CR LF.
std::string gameDataText(const Grid& shades, const Grid& start);

// Builds the data set from the sources in `assets` into `out`.
void buildDataSet(const std::filesystem::path& assets, const std::filesystem::path& out);

// What the game does with a picture of a given name: draws it on board squares, puts it on the
// panel at its spot, or never asks for it.
struct PictureUse {
    bool board = false;
    const PanelSpot* spot = nullptr;  // set for a panel picture
};
// The use of picture `name`, matched without regard to case, as the game finds its files.
PictureUse useOf(const std::string& name);

// What the game would refuse, or show wrongly, in a w x h picture put to `use` whose top pixel
// row is `topRow` (w indices): one reason a line, without the file's name.
std::vector<std::string> pictureProblems(const PictureUse& use, int w, int h,
                                         const uint8_t* topRow);

// Checks the data set in the current directory: one line per problem, each naming its file.
std::vector<std::string> checkDataSet();

// The start screen the data set in the current directory gives: the board of the start position
// in its place, the panel frame and pictures, the title and status texts.
RgbImage renderStartScreen();

}  // namespace gx::pic
