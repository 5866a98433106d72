// The last game a plain start offers: the journal written last that begins as one, passing over
// what is no journal, one larger than any, and one a running copy still writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/replay/journal.h"
#include "host/replay/session.h"
#include "support/temp_dir.h"

namespace gx {
namespace {

using test::TempDir;

TEST(LastGame, IsTheNewestJournalThatBeginsAsOne) {
    const std::string older = "journal-2026-12-20-100000-1.script";
    const std::string newer = "journal-2026-12-21-100000-2.script";
    const struct {
        const char* what;
        std::function<void(TempDir&)> newest;  // makes `newer`, or holds it open
        bool offersNewer;
    } cases[] = {
        {"a journal", [&](TempDir& d) { d.write(newer, "# head\ngap 0\nwait 1\n# board 4 n\n"); },
         true},
        {"no journal", [&](TempDir& d) { d.write(newer, "shot x.png\n"); }, false},
        {"an empty file", [&](TempDir& d) { d.write(newer, ""); }, false},
        {"larger than any",
         [&](TempDir& d) {
             d.write(newer, "gap 0\nwait 1\n");
             ::truncate((d.path() / newer).c_str(), kMaxJournalBytes + 1);
         },
         false},
        {"a folder", [&](TempDir& d) { std::filesystem::create_directory(d.path() / newer); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(older, "gap 0\nwait 1\ndown left\n# board 2 o\nwait 1\n");
        const std::time_t before = std::time(nullptr) - 60;
        const timespec times[2] = {{before, 0}, {before, 0}};
        ::utimensat(AT_FDCWD, (dir.path() / older).c_str(), times, 0);
        c.newest(dir);
        const std::optional<KeptJournal> last = lastGame(dir.path().string());
        ASSERT_TRUE(last);
        EXPECT_EQ(std::filesystem::path(last->path).filename(), c.offersNewer ? newer : older);
        EXPECT_EQ(last->moves, c.offersNewer ? 4 : 2);
    }
    // One a running copy writes is passed over; with none left there is nothing to offer.
    TempDir dir;
    JournalFile running(dir.path().string(), "journal-2026-12-21-100000-3", 3);
    running.write("gap 0\nwait 2\ndown left\n");
    running.boardChanged(1, "r");
    EXPECT_FALSE(lastGame(dir.path().string()));
}

}  // namespace
}  // namespace gx
