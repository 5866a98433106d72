// The command line. The game itself reads no arguments; these are the host's.
#pragma once

#include <set>
#include <string>

#include "host/input/pad_buttons.h"
#include "host/keys/key_bindings.h"

namespace gx {

// How the window shows the picture and plays the sound. The settings file gives each its value
// at start, and the command line wins over it.
struct WindowSettings {
    int scale = 0;       // 0: the largest whole multiple that fits the desktop comfortably
    bool aspect = true;  // stretch to 4:3 as on a monitor of the day; false: square pixels
    bool fullscreen = false;
    // The window's size in window units as the player left it (0: none, the scale decides), and
    // its place on the desktop (none: centred).
    int windowW = 0, windowH = 0;
    bool placed = false;
    int placeX = 0, placeY = 0;
    bool mute = false;
    int volume = 100;              // percent of the synthesizer's level
    bool keyboardPointer = false;  // the keyboard pointer on at start
    // F12 writes the bare 320x200 screen, shotScale times; otherwise the picture the player saw.
    bool shotOfScreen = false;
    int shotScale = 1;
    // The window's own keys and the pad's buttons, as the player set them.
    KeyBindings keys;
    PadLayout pad;
    // What the options screen shows besides: the games kept, and the settings the command line
    // gave for this session.
    int keptJournals = 20;
    std::set<std::string> fromCommandLine;
    std::string latencyLog;  // when set, a line per input: the time until a frame showed it
};

struct Options {
    std::string dataDir;
    // A mod: a folder whose pictures (and data file) are read in place of the data set's; ""
    // for none.
    std::string modDir;
    WindowSettings window;
    bool headless = false;
    std::string script;
    std::string shot;
    int gap = 20;
    int clockMs = 12 * 3600 * 1000;
    bool noMouse = false;
    std::string audioFile;
    std::string record;
    bool noJournal = false;
    bool resume = false;        // --resume: the last session's journal, or resumeFile
    std::string resumeFile;     // --resume FILE or ID: a file, or a kept journal's id
    bool listJournals = false;  // --resume --list
    int keptJournals = 20;      // the journals kept, the newest
    std::string watchFile;      // --replay FILE: watched in the window
    // A room shared with players elsewhere: a new one, one joined, one watched, on a server.
    bool newRoom = false, joinRoom = false, watchRoom = false;
    std::string roomCode;  // --join's or --watch's code; empty: it is asked for at the start
    std::string server;    // nats:// or tls:// addresses, comma-separated; empty: the local default
    std::string ca;        // a CA's certificates trusted for the server, beside the system's
    bool inRoom() const { return newRoom || joinRoom || watchRoom; }
    // The settings the command line gave, by their keys in the settings file ("volume"): they
    // win over the file's lines.
    std::set<std::string> given;
};

enum class ParseOutcome { Run, Help, Version, UsageError };

// Parses argv into *options. On a usage error *message names the option or value at fault.
ParseOutcome parseOptions(int argc, char** argv, Options* options, std::string* message);

extern const char* const kUsage;

}  // namespace gx
