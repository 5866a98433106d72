// The journals: every session in the window written down as it happens, in the recording's
// format, so that a game closed by mistake or lost with the machine can be taken up again
// (--resume). They live in the user's state folder ($XDG_STATE_HOME/gambolix, by default
// ~/.local/state/gambolix), one file a session, named by the session's start and process
// (journal-2026-12-21-062518-4242.script), so that two copies at once never share or touch each
// other's file; each is locked by the copy that writes it. A session's journal is made only once
// the player's input has changed the board (a move, a new game, an undo or a redo): a start and a
// close, or a resume and a close, leave no journal and remove none. The last journals are kept
// (20 by default); older ones are removed only once a newer one holds a move, and never one that
// a running copy holds.
#pragma once

#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/replay/input_history.h"
#include "host/replay/record_file.h"
#include "machine/output_path.h"

namespace gx {

inline constexpr int kKeptJournals = 20;
// The longest journal read back: far beyond any game played by hand.
inline constexpr size_t kMaxJournalBytes = 64 << 20;

// A new session's name: "journal-" and its start in local time and the process, e.g.
// "journal-2026-12-21-062518-4242". Its id is what follows "journal-".
std::string journalName(std::time_t start, long pid);
// Whether a file written at `path` would take the place of one of the journals in `folder` (the
// files of journalName, and the earlier journal.script and journal.previous.script): one of them
// by any name (a link, a hard link, /dev/stdout), or a journal's name in that folder.
bool isJournalPath(const std::string& folder, const std::string& path);
bool isJournalPlace(const std::string& folder, const OutputPath& place);
// Sets the output guard (machine/output_path.h) so that no file the program writes, by any
// writer, ever takes the place of a journal in `folder`; none for an empty folder.
void guardJournals(const std::string& folder);
// The line that refuses `path`, which `option` names ("--record"), when it is one of the journals
// in `folder`; nothing for another file, no path or no folder.
std::optional<std::string> journalClash(const std::string& folder, const std::string& option,
                                        const std::string& path);

// A kept journal, as --resume --list shows it.
struct KeptJournal {
    std::string id;  // the name less "journal-" and ".script"
    std::string path;
    std::time_t written = 0;
    int moves = -1;        // from its last board line; -1 when it has none
    std::string position;  // the board its last board line shows
    bool inUse = false;    // a running copy is writing it
};
// The journals in `folder`, the last written first; with `withBoards`, each read for its last
// board line too (a whole journal read: only the listing needs it).
std::vector<KeptJournal> keptJournals(const std::string& folder, bool withBoards = false);
// Reads a kept journal's last board line ("# board MOVES POSITION") into its moves and position,
// from the file's end back to it; they stay unknown when it has none or cannot be read.
void readBoardLine(KeptJournal& j);
// Whether the file at `path` begins as a journal does (its first lines what loadJournal takes)
// and is no larger than any: what a start can tell of a journal without reading all of it.
bool beginsAsJournal(const std::string& path);

// The journal's file. Each chunk goes to the kernel at once, whole lines or nothing (a kill loses
// nothing written); a thread syncs the file to the disk within a second of each write, and the
// last lines at the end, so that a power cut loses at most the last second. A write that fails is
// reported once, on standard error and to whoever listens (the window shows it), and the game
// goes on without the journal; what was written stays.
class JournalFile : public JournalSink {
  public:
    // A journal named `name` in `folder`; `keep` journals are kept in all (0: none is removed).
    JournalFile(std::string folder, std::string name, int keep = kKeptJournals);
    ~JournalFile() override;
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Lines that go first into the journal once it begins (a resumed session's lines): held,
    // like everything before the board first changes.
    void startWith(const std::string& lines) override;
    void write(const std::string& lines) override;
    // The player's input has changed the board: the journal begins, if it has not, and notes the
    // game's moves so far and the position in a comment line ("# board 3 rnbqkbnr/..."), which
    // --resume --list shows.
    void boardChanged(int moves, const std::string& position) override;

    void setFailureHeard(std::function<void(const std::string&)> heard) {
        failureHeard_ = std::move(heard);
    }
    // For tests: what syncs a descriptor (fdatasync for the file, fsync for the folder).
    using Sync = std::function<int(int fd, bool folder)>;
    void setSync(Sync sync) { sync_ = std::move(sync); }

    // The number kept, changed during the session (the options screen): a journal not begun yet
    // keeps it when it begins; one that has, at its end, so that a number passed through on the
    // way to another removes nothing.
    void setKeep(int keep);

    bool begun() const { return begun_; }
    bool failed() const { return failed_; }
    const std::string& path() const { return path_; }

  private:
    void begin();
    void failWith(const std::string& message);
    void prune();
    void syncLoop();

    std::string folder_, path_;
    int keep_;
    RecordFile file_;
    std::string held_;  // the lines before the board first changed
    bool begun_ = false;
    bool failed_ = false;
    bool pruneAtEnd_ = false;
    std::function<void(const std::string&)> failureHeard_;
    Sync sync_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool dirty_ = false;
    bool stop_ = false;
    bool folderDue_ = true;  // the folder is synced once, for the file's name
    int lockFd_ = -1;        // the file's lock, held while the session runs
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
    // The line of the Esc that ended the session, made a comment; 0 when there was none.
    int endedLine = 0;
};

// Reads `path` into `history` (whose timeline then ends where the file's does), a line at a time
// with the scripts' line limit; only a regular file is read. A file that is not a journal or a
// recording (it must begin with "gap 0" and hold only what they hold) is refused with *error
// naming the file and the line; `history` is then untouched. The last key of the session, when
// it is Esc, is left out: it ended the program. Without `withLines` the lines are not held
// (copyJournalLines hands them on a piece at a time), so that a long journal costs only its
// history.
std::optional<LoadedJournal> loadJournal(const std::string& path, InputHistory& history,
                                         std::string* error, bool withLines = true);
// The lines of the journal at `path` that loadJournal read into `loaded`, as its `lines` would
// hold them, handed to `out` in pieces of whole lines. False, with *error, when the file no
// longer holds them.
bool copyJournalLines(const std::string& path, const LoadedJournal& loaded, LineSink& out,
                      std::string* error);

}  // namespace gx
