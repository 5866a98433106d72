// The art sources: text files of pixel maps, one character a pixel, with a legend that gives each
// character a palette index or a role that a colour set fills in.
//
//   # a comment (outside a picture)
//   key . clear                 a character and its number (0..255) or role (a word)
//   colours side1 outline=102 fill=146
//   picture knight 20 20        a name, a width and a height; that many rows follow
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gx::pic {

struct PixelMap {
    std::string name;
    int width = 0, height = 0;
    std::vector<std::string> rows;
    int line = 0;  // of its "picture" line, for messages
};

using ColourSet = std::map<std::string, int>;

struct ArtFile {
    std::string path;
    std::map<char, std::string> keys;  // a number or a role, as written
    std::map<std::string, ColourSet> colourSets;
    std::vector<PixelMap> maps;

    // Both throw a ToolError naming the file when there is no such map or set.
    const PixelMap& map(const std::string& name) const;
    const ColourSet& colours(const std::string& set) const;
};

// Reads and checks a source: every row as wide as its map says, every character in the legend.
// A fault is a ToolError "FILE:LINE: what".
ArtFile readArtFile(const std::filesystem::path& path);

// The map's pixels as values: a key's number stands for itself, a role takes its value from
// `colours`, and the role "clear" takes the value beneath it in `background` (which must be as
// large as the map; without one, "clear" is a fault).
std::vector<int> paint(const ArtFile& file, const PixelMap& map, const ColourSet& colours,
                       const std::vector<int>* background = nullptr);

}  // namespace gx::pic
