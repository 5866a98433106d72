// Script lines: each command written as the line it was read from, and the lines refused; script
// files read a line at a time, with the line limit, from a file and from a FIFO.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "host/replay/script.h"
#include "support/scripts.h"
#include "support/temp_dir.h"

namespace gx {
namespace {

namespace fs = std::filesystem;

using test::command;

TEST(SessionScript, TheLinesOfAJournalReadBackAsWritten) {
    for (const char* line : {"move 639 199", "down left", "down right", "down both", "up",
                             "key Enter", "key U+00E4", "wait 17", "gap 0", "clock 23:59:59.99",
                             "clock 00:00:00.00", "undo 123456789012", "redo"}) {
        SCOPED_TRACE(line);
        const auto written = scriptLine(command(line));
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, line);
    }
    // A clock line may leave the hundredths out.
    EXPECT_EQ(*scriptLine(command("clock 08:05:03")), "clock 08:05:03.00");
    for (const char* bad : {"clock 24:00:00", "clock 12:60:00", "clock 12:00:00.5", "clock 12:00",
                            "clock", "undo", "undo -1", "undo x", "redo 3"}) {
        std::vector<ScriptCommand> cs;
        std::string error;
        EXPECT_FALSE(parseScriptLine(bad, 7, cs, &error)) << bad;
        EXPECT_NE(error.find("script line 7"), std::string::npos) << error;
    }
}

// The longest line a script may have is 4,096 characters, from a file as from a FIFO; one more
// is refused, naming the line.
TEST(ScriptFiles, TakeLinesOfUpTo4096Characters) {
    test::TempDir dir;
    const std::string path = (dir.path() / "s.script").string();
    const struct {
        const char* what;
        bool fifo;
        size_t length;
        bool taken;
    } cases[] = {
        {"file, 4096", false, 4096, true},
        {"file, 4097", false, 4097, false},
        {"FIFO, 4096", true, 4096, true},
        {"FIFO, 4097", true, 4097, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        const std::string text = "wait 1\n#" + std::string(c.length - 1, 'x') + "\nkey e\n";
        std::thread writer;
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            writer = std::thread([&] { std::ofstream(path) << text; });
        } else {
            dir.write("s.script", text);
        }
        std::vector<std::string> lines;
        std::string error;
        try {
            ScriptFile script(path);
            for (ScriptCommand cmd; script.next(cmd);) lines.push_back(*scriptLine(cmd));
        } catch (const ScriptError& e) {
            error = e.message;
        }
        if (writer.joinable()) writer.join();
        if (c.taken) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(lines, (std::vector<std::string>{"wait 1", "key e"}));
        } else {
            EXPECT_NE(error.find("script line 2: longer than 4096 characters"), std::string::npos)
                << error;
            // A regular file is checked whole before anything plays.
            if (!c.fifo) {
                EXPECT_TRUE(lines.empty());
            }
        }
    }
}

// Watched in the window, a script is a regular file without shot lines.
TEST(ScriptFiles, AWatchedScriptWritesNoFiles) {
    test::TempDir dir;
    dir.write("shot.script", "gap 0\nwait 5\nshot notes.txt\n");
    const ScriptFile::Options watched{.fifoToo = false, .refuseShots = true};
    try {
        ScriptFile script((dir.path() / "shot.script").string(), watched);
        ADD_FAILURE() << "a shot line was taken";
    } catch (const ScriptError& e) {
        EXPECT_NE(e.message.find("script line 3: a shot line; a watched session writes no files"),
                  std::string::npos)
            << e.message;
    }
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    try {
        ScriptFile script((dir.path() / "fifo").string(), watched);
        ADD_FAILURE() << "a FIFO was taken";
    } catch (const ScriptError& e) {
        EXPECT_NE(e.message.find("not a regular file"), std::string::npos) << e.message;
    }
}

// A file refused once opened (a folder, a FIFO where none is taken) leaves no descriptor open.
TEST(ScriptFiles, ARefusedFileKeepsNoDescriptor) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    auto open = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    const auto before = open();
    for (const char* name : {".", "fifo"}) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_THROW(LineReader((dir.path() / name).string(), name, false), ScriptError);
        }
    }
    EXPECT_EQ(open(), before);
}

}  // namespace
}  // namespace gx
