// The command line. The game itself reads no arguments; these are the host's.
#pragma once

#include <string>

namespace gx {

// How the window shows the picture and plays the sound.
struct WindowSettings {
    int scale = 0;       // 0: the largest whole multiple that fits the desktop comfortably
    bool aspect = true;  // stretch to 4:3 as on a monitor of the day; false: square pixels
    bool fullscreen = false;
    bool mute = false;
    int shotScale = 1;       // F12 writes the frame this many times larger
    std::string latencyLog;  // when set, a line per input: the time until a frame showed it
};

struct Options {
    std::string dataDir;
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
};

enum class ParseOutcome { Run, Help, Version, UsageError };

// Parses argv into *options. On a usage error *message names the option or value at fault.
ParseOutcome parseOptions(int argc, char** argv, Options* options, std::string* message);

extern const char* const kUsage;

}  // namespace gx
