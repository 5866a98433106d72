// The headless runner's script: one command a line, read by the program only through its polls
// of the keyboard, exactly as it would see a person.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace gx {

struct ScriptCommand {
    enum class Kind { Move, Down, Up, Key, Wait, Gap, Shot };
    Kind kind = Kind::Wait;
    int x = 0, y = 0;  // Move: driver units
    int buttons = 0;   // Down: bit 0 left, bit 1 right
    std::string key;   // Key: the key text
    int polls = 0;     // Wait, Gap
    std::string file;  // Shot
    int line = 0;
};

// Parses a script. A malformed line sets *error to a message naming its line number and gives
// an empty list.
std::vector<ScriptCommand> parseScript(std::istream& in, std::string* error);

}  // namespace gx
