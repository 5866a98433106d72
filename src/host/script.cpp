/*
 * Turns script text into a flat list of commands, a line at a time. The first word picks the
 * branch that checks the arguments and appends the result: two commands for a click, one a
 * character for typed text, one for the other verbs. The first bad line discards everything
 * gathered. An empty script gives an empty list too, so only *error tells them apart, and it is
 * not cleared on success: pass it in empty.
 */
#include "host/script.h"

#include <charconv>
#include <sstream>

#include "host/key_names.h"

namespace gx {
namespace {

// The whole of `s` must be one decimal number from lo to hi: "12x", "+5", an empty string and an
// overflow all fail and leave `out` alone.
bool parseInt(const std::string& s, int lo, int hi, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// 0 stands for an unknown word, which callers refuse.
int buttonBits(const std::string& which) {
    if (which == "left") return 1;
    if (which == "right") return 2;
    if (which == "both") return 3;
    return 0;
}

}  // namespace

std::vector<ScriptCommand> parseScript(std::istream& in, std::string* error) {
    std::vector<ScriptCommand> cmds;
    std::string raw;
    for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
        // getline keeps the carriage return of a CRLF file, and `type` would send it as a key.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::istringstream words(raw);
        std::string verb;
        // Skipped lines still count, so messages match the file's own numbering.
        if (!(words >> verb) || verb[0] == '#') continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        auto fail = [&](const std::string& why) {
            if (error) *error = "script line " + std::to_string(lineNo) + ": " + why + ": " + raw;
            return std::vector<ScriptCommand>{};
        };
        ScriptCommand c;
        c.line = lineNo;
        if (verb == "move") {
            c.kind = ScriptCommand::Kind::Move;
            if (args.size() != 2 || !parseInt(args[0], 0, 639, c.x) ||
                !parseInt(args[1], 0, 199, c.y))
                return fail("move takes X 0-639 and Y 0-199");
            cmds.push_back(c);
        } else if (verb == "down") {
            c.kind = ScriptCommand::Kind::Down;
            if (args.size() != 1 || !(c.buttons = buttonBits(args[0])))
                return fail("down takes left, right or both");
            cmds.push_back(c);
        } else if (verb == "up") {
            if (!args.empty()) return fail("up takes nothing");
            c.kind = ScriptCommand::Kind::Up;
            cmds.push_back(c);
        } else if (verb == "click") {
            const int bits = args.size() == 1 ? buttonBits(args[0]) : 0;
            // Both is refused here, though `down` takes it.
            if (bits != 1 && bits != 2) return fail("click takes left or right");
            c.kind = ScriptCommand::Kind::Down;
            c.buttons = bits;
            cmds.push_back(c);
            c.kind = ScriptCommand::Kind::Up;
            cmds.push_back(c);
        } else if (verb == "key") {
            const auto text = args.size() == 1 ? keyTextForName(args[0]) : std::nullopt;
            if (!text) return fail("unknown key");
            c.kind = ScriptCommand::Kind::Key;
            c.key = *text;
            cmds.push_back(c);
        } else if (verb == "type") {
            // Everything after the verb and one blank, blanks included.
            const size_t at = raw.find(verb) + verb.size() + 1;
            // "type ab" gives at = 5 and the text "ab". A bare "type" has size 4 and "type " size
            // 5, so both are refused; the check also keeps substr within range.
            if (at > raw.size() || raw.size() == at) return fail("type takes a text");
            c.kind = ScriptCommand::Kind::Key;
            for (char ch : raw.substr(at)) {
                c.key = std::string(1, ch);
                cmds.push_back(c);
            }
        } else if (verb == "wait" || verb == "gap") {
            c.kind = verb == "wait" ? ScriptCommand::Kind::Wait : ScriptCommand::Kind::Gap;
            if (args.size() != 1 || !parseInt(args[0], 0, 100000000, c.polls))
                return fail(verb + " takes a number of polls");
            cmds.push_back(c);
        } else if (verb == "shot") {
            if (args.size() != 1) return fail("shot takes a file name");
            c.kind = ScriptCommand::Kind::Shot;
            c.file = args[0];
            cmds.push_back(c);
        } else {
            return fail("unknown command");
        }
    }
    return cmds;
}

}  // namespace gx
