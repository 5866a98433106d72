// The journal: every session in the window written down as it happens, in the recording's
// format, so that a game closed by mistake or lost with the machine can be taken up again
// (--resume). It lives in $XDG_STATE_HOME/gambolix (~/.local/state/gambolix by default):
// journal.script is the session in play, or the last one; journal.previous.script the one
// before. A session becomes the journal only with its first key or button: one that ends before
// (a start and a close) leaves both files as they were.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/replay/input_history.h"
#include "host/replay/record_file.h"

namespace gx {

// The journals' paths in their folder, the user's state folder (host/shared/folders.h).
std::string journalPath(const std::string& folder);
std::string previousJournalPath(const std::string& folder);

// The journal's file. Each chunk goes to the kernel at once, whole lines or nothing (a kill
// loses nothing written); a thread syncs the file to the disk within a second of each write, and
// the last lines at the end, so that a power cut loses at most the last second. A write that
// fails is reported once on standard error and the game goes on without the journal; what was
// written stays, and the earlier journals are left as they were.
class JournalFile : public LineSink {
  public:
    explicit JournalFile(std::string folder);
    ~JournalFile() override;
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Lines that go first into the journal once it begins (a resumed session's lines): held,
    // like everything before the first key or button.
    void startWith(const std::string& lines);
    void write(const std::string& lines) override;
    bool failed() const { return failed_; }
    const std::string& path() const { return path_; }

  private:
    void begin();
    void syncLoop();

    std::string folder_, path_;
    RecordFile file_;
    std::string held_;  // the lines before the first key or button
    bool begun_ = false;
    bool failed_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool dirty_ = false;
    bool stop_ = false;
    bool folderDue_ = true;  // the folder is synced once, for the file's new name
    int syncFd_ = -1;
    std::thread syncer_;
};

// A journal or a recording read back to be taken up again.
struct LoadedJournal {
    // The lines to carry into the new journal: the file's whole lines, with the Esc that ended
    // the session made a comment.
    std::string lines;
    // The file ended in the middle of a line (a crash): that part was left out.
    bool cut = false;
    int wholeLines = 0;
};

// Reads `path` into `history` (whose timeline then ends where the file's does). A file that is
// not a journal or a recording (it must begin with "gap 0" and hold only what they hold) is
// refused with *error naming the file and the line; `history` is then untouched. The last key
// of the session, when it is Esc, is left out: it ended the program.
std::optional<LoadedJournal> loadJournal(const std::string& path, InputHistory& history,
                                         std::string* error);

}  // namespace gx
