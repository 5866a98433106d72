// The journal: where it lives, how a new session keeps the last one, what a folder that cannot
// be written or a full disk does to it (on a small tmpfs of the test's own, in a mount namespace
// of its own), and journals read back for --resume.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "host/replay/journal.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace gx {
namespace {

namespace fs = std::filesystem;
using test::slurp;
using test::spit;
using test::TempDir;

const std::string kEarlier = "gap 0\nwait 5\nkey e\n";
const std::string kBeforeEarlier = "gap 0\nwait 9\nkey n\n";

// A chunk of `n` bytes of whole lines that holds a key, as a poll with input writes.
std::string chunk(size_t n, char tag) {
    std::string c = "wait 1\nkey e\n# ";
    c.append(n > c.size() + 1 ? n - c.size() - 1 : 0, tag);
    return c + "\n";
}

// What a run of the journal left: its standard error and the folder's files.
struct Left {
    std::string err;
    std::map<std::string, std::string> files;
    std::string skipped;  // why the run could not be made here
};

// Runs `body` with the journal's folder on a tmpfs of `kib` KiB in a mount namespace of a child
// process's own, as root or in a user namespace of its own; `prepare` fills the folder first,
// then the folder is made read-only when asked. What the child leaves is copied out.
Left onSmallDisk(int kib, bool readOnly, const std::function<void(const fs::path&)>& prepare,
                 const std::function<void(const fs::path&)>& body) {
    TempDir work;
    const fs::path mnt = work.path() / "mnt", out = work.path() / "out";
    fs::create_directories(mnt);
    fs::create_directories(out / "files");
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto skip = [&](const std::string& why) {
            spit(out / "skipped", why + ": " + std::strerror(errno));
            ::_exit(0);
        };
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) != 0) skip("unshare of the mount namespace");
        } else {
            const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) skip("unshare of a user namespace");
            spit("/proc/self/setgroups", "deny");
            spit("/proc/self/uid_map", "0 " + uid + " 1");
            spit("/proc/self/gid_map", "0 " + gid + " 1");
        }
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            skip("a private mount tree");
        const std::string size = "size=" + std::to_string(kib) + "k";
        if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, size.c_str()) != 0) skip("mount tmpfs");
        const fs::path folder = mnt / "gambolix";
        fs::create_directories(folder);
        prepare(folder);
        if (readOnly &&
            ::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            skip("remount read-only");
        const int err = ::open((out / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        body(folder);
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename() != "filler")
                spit(out / "files" / e.path().filename(), slurp(e.path()));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Left left;
    left.skipped = slurp(out / "skipped");
    left.err = slurp(out / "err.txt");
    for (const auto& e : fs::directory_iterator(out / "files"))
        left.files[e.path().filename().string()] = slurp(e.path());
    return left;
}

void earlierJournals(const fs::path& folder) {
    spit(folder / "journal.script", kEarlier);
    spit(folder / "journal.previous.script", kBeforeEarlier);
}

// Takes the rest of the disk.
void fillDisk(const fs::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

int lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(JournalFaults, AJournalThatCannotBeWrittenSaysSoOnceAndLosesNothingEarlier) {
    struct Case {
        const char* name;
        int kib;
        bool readOnly, full;
        int chunks;          // of 1 KiB, each holding a key
        const char* reason;  // in the one line on standard error; "" for none
        bool newJournal;     // journal.script is the new session's
    };
    const Case cases[] = {
        {"the journal is written, the last one kept", 256, false, false, 20, "", true},
        {"a read-only folder", 256, true, false, 20, "Read-only file system", false},
        {"a full disk at the first write", 64, false, true, 20, "No space left on device", false},
        {"the disk full during the session", 48, false, false, 200, "No space left on device",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written;
        const Left left = onSmallDisk(
            c.kib, c.readOnly,
            [&](const fs::path& folder) {
                earlierJournals(folder);
                if (c.full) fillDisk(folder);
            },
            [&](const fs::path& folder) {
                JournalFile journal(folder.string());
                // Held until the first key: the header and the pointer's first moves.
                journal.write("# head\ngap 0\n");
                journal.write("wait 3\nmove 10 10\n");
                for (int i = 0; i < c.chunks; ++i) journal.write(chunk(1024, 'a' + i % 26));
            });
        if (!left.skipped.empty())
            GTEST_SKIP() << "no small disk of our own here: " << left.skipped;
        if (*c.reason == 0) {
            EXPECT_EQ(left.err, "");
        } else {
            // One line, whatever the number of writes that came after.
            EXPECT_EQ(lines(left.err), 1) << left.err;
            EXPECT_NE(left.err.find("gambolix: cannot write the journal "), std::string::npos);
            EXPECT_NE(left.err.find(c.reason), std::string::npos) << left.err;
            EXPECT_NE(left.err.find("the game goes on without it"), std::string::npos);
        }
        // Nothing but the two journals, never a temporary file left behind.
        EXPECT_EQ(left.files.size(), 2u);
        const std::string& now = left.files.at("journal.script");
        if (c.newJournal) {
            // The last session kept; the new one in whole chunks.
            EXPECT_EQ(left.files.at("journal.previous.script"), kEarlier);
            EXPECT_EQ(now.rfind("# head\ngap 0\nwait 3\nmove 10 10\nwait 1\nkey e\n", 0), 0u);
            EXPECT_EQ((now.size() - 31) % 1024, 0u) << now.size();
            EXPECT_GE(now.size(), 31u + 1024u);
        } else {
            EXPECT_EQ(now, kEarlier);
            EXPECT_EQ(left.files.at("journal.previous.script"), kBeforeEarlier);
        }
    }
}

TEST(Journal, ASessionWithoutKeyOrButtonLeavesTheJournalsAsTheyWere) {
    TempDir dir;
    earlierJournals(dir.path());
    {
        JournalFile journal(dir.path().string());
        journal.startWith("# carried\n");
        journal.write("gap 0\n");
        journal.write("wait 3\nmove 10 10\nclock 12:00:00.00\n");
        journal.write("wait 1\n");
    }
    EXPECT_EQ(slurp(dir.path() / "journal.script"), kEarlier);
    EXPECT_EQ(slurp(dir.path() / "journal.previous.script"), kBeforeEarlier);
    // The folder is made when it is missing, the carried lines first.
    TempDir home;
    const fs::path folder = home.path() / "state" / "gambolix";
    {
        JournalFile journal(folder.string());
        journal.startWith("# carried\n");
        journal.write("gap 0\n");
        journal.write("wait 2\ndown left\n");
    }
    EXPECT_EQ(slurp(folder / "journal.script"), "# carried\ngap 0\nwait 2\ndown left\n");
    EXPECT_FALSE(fs::exists(folder / "journal.previous.script"));
    // A folder that cannot be made: one line.
    spit(home.path() / "file", "");
    testing::internal::CaptureStderr();
    {
        JournalFile journal((home.path() / "file" / "gambolix").string());
        journal.write("wait 2\ndown left\n");
        journal.write("wait 2\nup\n");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
}

TEST(Journal, ItsFilesAreNamedInTheirFolder) {
    EXPECT_EQ(journalPath("/x"), "/x/journal.script");
    EXPECT_EQ(previousJournalPath("/x"), "/x/journal.previous.script");
}

std::string polls(const InputHistory& h) {
    std::string s;
    for (const PollEntry& e : h.entries()) {
        s += std::to_string(e.poll) + ":";
        for (const ScriptCommand& c : e.commands) s += *scriptLine(c) + ";";
        s += " ";
    }
    return s + "end " + std::to_string(h.end());
}

TEST(ResumeReading, AJournalComesBackWithItsUndoAndRedoAndWithoutTheEscThatEndedIt) {
    TempDir dir;
    const std::string text =
        "# a journal\ngap 0\nwait 2\nclock 12:00:01.00\nmove 10 10\nwait 3\ndown left\n"
        "wait 1\nup\nwait 4\nkey e\nwait 2\nundo 5\nwait 5\nkey q\nwait 1\nkey Esc\nwait 1\n";
    dir.write("j.script", text);
    InputHistory h;
    std::string error;
    const auto loaded = loadJournal((dir.path() / "j.script").string(), h, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_FALSE(loaded->cut);
    // The undo took back the pick-up and the key; the timeline goes on from the poll kept.
    EXPECT_EQ(polls(h), "2:clock 12:00:01.00;move 10 10; 7:key q; end 9");
    EXPECT_NE(loaded->lines.find("\n# key Esc (it ended the session)\nwait 1\n"), std::string::npos)
        << loaded->lines;
    EXPECT_EQ(loaded->wholeLines, lines(text));
}

TEST(ResumeReading, AJournalCutByACrashResumesToItsLastWholeLine) {
    TempDir dir;
    dir.write("j.script", "gap 0\nwait 2\nkey e\nwait 3\nmove 10 1");
    InputHistory h;
    std::string error;
    const auto loaded = loadJournal((dir.path() / "j.script").string(), h, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_TRUE(loaded->cut);
    EXPECT_EQ(loaded->wholeLines, 4);
    EXPECT_EQ(loaded->lines, "gap 0\nwait 2\nkey e\nwait 3\n");
    EXPECT_EQ(polls(h), "2:key e; end 5");
}

TEST(ResumeReading, WhatIsNoJournalIsRefusedAndChangesNothing) {
    TempDir dir;
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"empty.script", "", "it holds no session"},
        {"comments.script", "# nothing\n\n", "it holds no session"},
        {"picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "unknown command"},
        {"hand.script", "gap 20\nmove 10 10\n", "line 1"},
        {"clicks.script", "gap 0\nwait 2\nclick left\n", "line 3"},
        {"shot.script", "gap 0\nshot a.png\n", "line 2"},
        {"nogap.script", "wait 2\nkey e\n", "line 1"},
        {"bad.script", "gap 0\nwait x\n", "script line 2"},
        {"long.script", "gap 0\n# " + std::string(5000, 'x') + "\n", "too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(c.name, c.text);
        InputHistory h;
        h.add(3, ScriptCommand{});
        std::string error;
        EXPECT_FALSE(loadJournal((dir.path() / c.name).string(), h, &error));
        EXPECT_EQ(error.rfind((dir.path() / c.name).string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(h.entries().size(), 1u);
    }
    std::string error;
    InputHistory h;
    EXPECT_FALSE(loadJournal((dir.path() / "missing.script").string(), h, &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(loadJournal(dir.path().string(), h, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
}  // namespace gx
