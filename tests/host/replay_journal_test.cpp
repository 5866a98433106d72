// The journals: one a session that moved a piece, never touching another's; the kept ones and
// their pruning; what a folder that cannot be written or a full disk does (on a small tmpfs of
// the test's own, in a mount namespace of its own); the syncs; and journals read back for
// --resume.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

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

constexpr const char* kName = "journal-2026-12-21-062518-4242";
constexpr const char* kFile = "journal-2026-12-21-062518-4242.script";

TEST(JournalFaults, AJournalThatCannotBeWrittenSaysSoOnceAndLosesNothingEarlier) {
    struct Case {
        const char* name;
        int kib;
        bool readOnly, full;
        int chunks;          // of 1 KiB, each holding a key
        const char* reason;  // in the one line on standard error; "" for none
        bool newJournal;     // a journal of the new session is there
    };
    const Case cases[] = {
        {"the journal is written beside the earlier ones", 256, false, false, 20, "", true},
        {"a read-only folder", 256, true, false, 20, "Read-only file system", false},
        {"a full disk at the first write", 64, false, true, 20, "No space left on device", false},
        {"the disk full during the session", 48, false, false, 200, "No space left on device",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Left left = onSmallDisk(
            c.kib, c.readOnly,
            [&](const fs::path& folder) {
                earlierJournals(folder);
                if (c.full) fillDisk(folder);
            },
            [&](const fs::path& folder) {
                JournalFile journal(folder.string(), kName);
                std::string heard;
                journal.setFailureHeard([&](const std::string& m) { heard += m + "\n"; });
                // Held until the board first changes: the header and the pointer's first moves.
                journal.write("# head\ngap 0\n");
                journal.write("wait 3\nmove 10 10\n");
                journal.boardChanged(1, "rnbqkbnr");
                for (int i = 0; i < c.chunks; ++i) journal.write(chunk(1024, 'a' + i % 26));
                // What the window would show, once.
                if (!heard.empty()) std::cerr << "heard: " << heard;
            });
        if (!left.skipped.empty())
            GTEST_SKIP() << "no small disk of our own here: " << left.skipped;
        if (*c.reason == 0) {
            EXPECT_EQ(left.err, "");
        } else {
            // One line, whatever the number of writes that came after, and the window told once.
            EXPECT_EQ(lines(left.err), 2) << left.err;
            EXPECT_NE(left.err.find("gambolix: cannot write the journal "), std::string::npos);
            EXPECT_NE(left.err.find(c.reason), std::string::npos) << left.err;
            EXPECT_NE(left.err.find("the game goes on without it"), std::string::npos);
            EXPECT_NE(left.err.find("heard: cannot write the journal"), std::string::npos);
        }
        // The earlier journals as they were, never a temporary file left behind.
        EXPECT_EQ(left.files.at("journal.script"), kEarlier);
        EXPECT_EQ(left.files.at("journal.previous.script"), kBeforeEarlier);
        EXPECT_EQ(left.files.size(), c.newJournal ? 3u : 2u);
        if (c.newJournal) {
            // The new one in whole chunks.
            const std::string& now = left.files.at(kFile);
            const std::string head =
                "# head\ngap 0\nwait 3\nmove 10 10\n# board 1 rnbqkbnr\nwait 1\nkey e\n";
            EXPECT_EQ(now.rfind(head, 0), 0u) << now.substr(0, 80);
            EXPECT_EQ((now.size() - head.size() + 13) % 1024, 0u) << now.size();
            EXPECT_GE(now.size(), head.size() + 1024u - 13);
        }
    }
}

TEST(Journal, ASessionThatChangesNoBoardLeavesNoJournalAndRemovesNone) {
    TempDir dir;
    earlierJournals(dir.path());
    {
        // A start and a close, or a resume with a button held and its synthetic up: keys and
        // buttons, but the board never changed.
        JournalFile journal(dir.path().string(), kName);
        journal.startWith("# carried\n");
        journal.write("gap 0\n");
        journal.write("wait 3\nmove 10 10\nclock 12:00:00.00\n");
        journal.write("wait 1\ndown left\nwait 2\nup\nwait 1\nkey Esc\n");
    }
    EXPECT_EQ(test::listFiles(dir.path()),
              (std::vector<std::string>{"journal.previous.script", "journal.script"}));
    EXPECT_EQ(slurp(dir.path() / "journal.script"), kEarlier);
    // The folder is made when it is missing, the carried lines first.
    TempDir home;
    const fs::path folder = home.path() / "state" / "gambolix";
    {
        JournalFile journal(folder.string(), kName);
        journal.startWith("# carried\n");
        journal.write("gap 0\n");
        journal.write("wait 2\ndown right\nwait 2\nup\n");
        journal.boardChanged(1, "rnbqkbnr/pppppppp");
        journal.write("wait 5\nkey n\n");
    }
    EXPECT_EQ(slurp(folder / kFile),
              "# carried\ngap 0\nwait 2\ndown right\nwait 2\nup\n# board 1 rnbqkbnr/pppppppp\n"
              "wait 5\nkey n\n");
    // A folder that cannot be made: one line.
    spit(home.path() / "file", "");
    testing::internal::CaptureStderr();
    {
        JournalFile journal((home.path() / "file" / "gambolix").string(), kName);
        journal.write("wait 2\ndown left\n");
        journal.boardChanged(1, "x");
        journal.write("wait 2\nup\n");
        journal.boardChanged(2, "x");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
}

// Two copies at once each write their own journal and touch nobody else's; the kept number is
// held once a newer one holds a move, the oldest going first, never one a copy is writing.
TEST(Journal, CopiesAtOnceKeepTheirOwnAndTheOldestGo) {
    TempDir dir;
    const std::string folder = dir.path().string();
    auto age = [&](const std::string& name, std::time_t secondsAgo) {
        dir.write(name, "gap 0\nwait 1\nkey e\n# board 3 old\n");
        const std::time_t when = std::time(nullptr) - secondsAgo;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ::utimensat(AT_FDCWD, (dir.path() / name).c_str(), times, 0);
    };
    age("journal-2026-01-01-000000-1.script", 400);
    age("journal.previous.script", 300);
    age("journal-2026-01-02-000000-2.script", 200);
    // What an earlier version's kill between two renames left goes once it is old; a running
    // copy's temporary, written a moment ago, stays.
    age("journal.script.Ab12Cd", 60);
    age("journal.script.Fresh1", 0);
    {
        JournalFile a(folder, "journal-2026-12-21-100000-10", 3);
        JournalFile b(folder, "journal-2026-12-21-100001-11", 3);
        a.write("gap 0\nwait 2\ndown left\n");
        b.write("gap 0\nwait 7\ndown right\n");
        a.boardChanged(1, "a");
        b.boardChanged(1, "b");
        a.write("wait 1\nkey n\n");
        EXPECT_TRUE(keptJournals(folder)[0].inUse);
    }
    EXPECT_EQ(test::listFiles(dir.path()),
              (std::vector<std::string>{
                  "journal-2026-01-02-000000-2.script", "journal-2026-12-21-100000-10.script",
                  "journal-2026-12-21-100001-11.script", "journal.script.Fresh1"}));
    EXPECT_EQ(slurp(dir.path() / "journal-2026-12-21-100000-10.script"),
              "gap 0\nwait 2\ndown left\n# board 1 a\nwait 1\nkey n\n");
    EXPECT_EQ(slurp(dir.path() / "journal-2026-12-21-100001-11.script"),
              "gap 0\nwait 7\ndown right\n# board 1 b\n");
    // Listed the last written first, with the moves and the board of their last board lines.
    const std::vector<KeptJournal> kept = keptJournals(folder, true);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].id, "2026-01-02-000000-2");
    EXPECT_EQ(kept[2].moves, 3);
    EXPECT_EQ(kept[2].position, "old");
    EXPECT_FALSE(kept[0].inUse);
    // Kept: 0, as when the settings could not all be read, removes none.
    {
        JournalFile none(folder, "journal-2026-12-21-100002-12", 0);
        none.boardChanged(1, "c");
    }
    EXPECT_EQ(test::listFiles(dir.path()).size(), 5u);
}

// A journal's last board is read back from its end, whatever follows it (a long spell of pointer
// motion, a line cut by a crash) and wherever it falls against what is read at a time.
TEST(Journal, TheLastBoardIsReadFromTheEnd) {
    const std::string motion = "wait 1\nmove 300 100\n";
    auto spell = [&](size_t bytes) {
        std::string s;
        while (s.size() < bytes) s += motion;
        return s;
    };
    // The last board line ending exactly where the last 64 KiB begin, and one across them.
    const std::string head = "gap 0\nwait 2\ndown left\n# board 1 a\n";
    const std::string last = "# board 2 b\n";
    std::string across = spell(70000);
    across += "# board 2 b\n";
    const struct {
        const char* what;
        std::string text;
        int moves;
        std::string position;
    } cases[] = {
        {"the last line", head + "wait 1\n" + last, 2, "b"},
        {"the first line", "# board 3 c\ngap 0\nwait 1\n", 3, "c"},
        {"a megabyte of motion after it", head + last + spell(1 << 20), 2, "b"},
        {"ending where the last chunk begins", head + last + spell(65536), 2, "b"},
        {"across the last chunk's start", head + last + std::string(65536 - 5, '#') + "\n", 2, "b"},
        {"after 70,000 bytes", head + across + "wait 1\n", 2, "b"},
        {"the last one cut by a crash", head + "wait 1\n# board 2 b", 1, "a"},
        {"none", "gap 0\nwait 1\n", -1, ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("j.script", c.text);
        KeptJournal j;
        j.path = (dir.path() / "j.script").string();
        readBoardLine(j);
        EXPECT_EQ(j.moves, c.moves);
        EXPECT_EQ(j.position, c.position);
    }
}

TEST(Journal, ItsFilesAreNamedBySessionAndNoOtherFileTakesTheirPlace) {
    TempDir dir;
    const std::string folder = dir.path().string();
    dir.write("journal-2026-12-21-062518-4242.script", "gap 0\n");
    fs::create_symlink(dir.path() / "journal-2026-12-21-062518-4242.script", dir.path() / "link");
    TempDir elsewhere;
    fs::create_hard_link(dir.path() / "journal-2026-12-21-062518-4242.script",
                         elsewhere.path() / "hard.png");
    const struct {
        std::string path;
        bool journal;
    } cases[] = {
        {folder + "/journal-2026-12-21-062518-4242.script", true},
        {folder + "/journal-2026-12-22-000000-7.script", true},  // not there yet
        {folder + "/journal.script", true},
        {folder + "/journal.previous.script", true},
        {folder + "/./journal.script", true},
        {folder + "/link", true},                          // a link to one
        {(elsewhere.path() / "hard.png").string(), true},  // another name of one
        {folder + "/notes.script", false},
        {folder + "/journal-x.script", false},
        {folder + "/sub/journal.script", false},
        {"/tmp/journal.script", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isJournalPath(folder, c.path), c.journal) << c.path;
    const std::time_t when = 1766298318;
    EXPECT_EQ(journalName(when, 4242).rfind("journal-20", 0), 0u);
    EXPECT_NE(journalName(when, 4242).find("-4242"), std::string::npos);
    EXPECT_NE(journalName(when, 1), journalName(when, 2));
}

// After a move the journal's lines go to the disk within a second or so, and its folder once,
// for its name.
TEST(Journal, TheFileIsSyncedAfterAMoveAndTheFolderOnce) {
    TempDir dir;
    std::mutex m;
    std::map<std::string, int> syncs;
    {
        JournalFile journal(dir.path().string(), kName);
        journal.setSync([&](int fd, bool) {
            char target[512] = {};
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            std::lock_guard lock(m);
            ++syncs[n > 0 ? fs::path(target).filename().string() : "?"];
            return 0;
        });
        journal.write("gap 0\nwait 2\ndown right\nwait 2\nup\n");
        journal.boardChanged(1, "x");
        // The syncing thread wakes every second; under load it may take longer.
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard lock(m);
                if (syncs[kFile] > 0) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::lock_guard lock(m);
        EXPECT_GE(syncs[kFile], 1);
    }
    EXPECT_EQ(syncs[dir.path().filename().string()], 1);
    EXPECT_GE(syncs[kFile], 1);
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
        {"long.script", "gap 0\n# " + std::string(5000, 'x') + "\n", "longer than 4096"},
        // No line end for a gigabyte is no journal cut by a crash.
        {"nuls.script", "gap 0\n" + std::string(100000, '\0'), "line 2 is longer than 4096"},
        {"escapes.script", "gap 0\n\x1b[2J\x1b]2;PWNED\a\n", "\\x1B[2J\\x1B]2;PWNED\\x07"},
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
    // A FIFO, with no writer, is refused at once rather than waited on.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(loadJournal((dir.path() / "fifo").string(), h, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
}  // namespace gx
