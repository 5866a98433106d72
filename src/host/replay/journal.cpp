/*
 * Writes the running session to a journal of its own, lists and prunes the older ones, and reads
 * one back into an InputHistory. Lines are held in memory until the first boardChanged, which
 * creates the file, locks it and starts a thread that syncs it to the disk; by the lock other
 * copies see that the journal is in use. Reading passes each line through the script parser and
 * carries out its undos and redos, so the history ends as the session left it. One test of file
 * names decides both what counts as a kept journal and which output paths are refused.
 */
#include "host/replay/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "machine/number_text.h"
#include "machine/output_path.h"
#include "machine/shown_text.h"

namespace gx {
namespace {

constexpr const char* kLegacyNames[] = {"journal.script", "journal.previous.script"};
constexpr const char* kPrefix = "journal-";
constexpr const char* kSuffix = ".script";
// A temporary that an earlier version's kill between two renames left, once it is this old.
constexpr std::time_t kStaleTemporarySeconds = 10;

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The id of a journal's file name, or nothing for a name that is not a journal's.
std::optional<std::string> journalId(const std::string& name) {
    for (const char* legacy : kLegacyNames)
        if (name == legacy) return name.substr(0, name.size() - std::strlen(kSuffix));
    // "journal-2024-05-01-120000-77.script" gives "2024-05-01-120000-77". The prefix holds no dot,
    // so it cannot overlap the suffix, and the length taken below cannot wrap round;
    // "journal-.script" gives an empty id, which is refused.
    if (name.rfind(kPrefix, 0) != 0 || !endsWith(name, kSuffix)) return std::nullopt;
    const std::string id = name.substr(std::strlen(kPrefix),
                                       name.size() - std::strlen(kPrefix) - std::strlen(kSuffix));
    // Digits and dashes alone, so that a user's own "journal-notes.script" is neither listed nor
    // pruned.
    if (id.empty() || id.find_first_not_of("0123456789-") != std::string::npos) return std::nullopt;
    return id;
}

// Makes `path` and the folders above it that are missing, as the base folder of the state files
// is made: readable by the user alone. False with errno set when one cannot be made.
bool makeFolders(const std::string& path) {
    // For "/a/b" this makes "/a" and then "/a/b"; starting at 1 passes over the leading slash.
    // EEXIST is accepted even where a plain file has the name, which is why the end result is
    // checked with stat below.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Whether a running copy holds the file's lock.
bool locked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // A shared lock is refused while another open of the file holds the exclusive one, this
    // process's own journal included. Being shared, it does not make two copies that look at the
    // same moment take each other for a writer. If it is granted, the close gives it back. A file
    // that cannot be opened counts as not in use.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace

// The name without its suffix, which the JournalFile constructor adds: a start at 12:00:00 on 1
// May 2024 with pid 77 gives "journal-2024-05-01-120000-77". The pid keeps apart two copies
// started in the same second.
std::string journalName(std::time_t start, long pid) {
    std::tm local{};
    localtime_r(&start, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    return std::string(kPrefix) + stamp + "-" + std::to_string(pid);
}

bool isJournalPlace(const std::string& folder, const OutputPath& place) {
    if (folder.empty()) return false;
    if (place.exists) {
        // The file itself, whatever names it (a hard link, a link, standard output).
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return false;
        bool found = false;
        while (const dirent* e = ::readdir(dir)) {
            if (!journalId(e->d_name)) continue;
            struct stat st {};
            const std::string path = folder + "/" + e->d_name;
            // lstat looks at the entry itself, so a symbolic link that has a journal's name is
            // passed over, as in keptJournals.
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_dev == place.device && st.st_ino == place.inode) {
                found = true;
                break;
            }
        }
        ::closedir(dir);
        return found;
    }
    if (place.standardOutput) return false;  // a pipe
    // Not there yet: a journal's name in the journals' folder, however that folder is named.
    const size_t slash = place.path.rfind('/');
    // The slash is kept, so that a file directly under the root gives "/" and not an empty path.
    const std::string dir = slash == std::string::npos ? "." : place.path.substr(0, slash + 1);
    struct stat here {
    }, journals{};
    return ::stat(dir.c_str(), &here) == 0 && ::stat(folder.c_str(), &journals) == 0 &&
           here.st_dev == journals.st_dev && here.st_ino == journals.st_ino &&
           journalId(place.path.substr(slash == std::string::npos ? 0 : slash + 1)).has_value();
}

bool isJournalPath(const std::string& folder, const std::string& path) {
    std::string error;
    const std::optional<OutputPath> place = unguardedOutputPath(path, &error);
    return place && isJournalPlace(folder, *place);
}

std::optional<std::string> journalClash(const std::string& folder, const std::string& option,
                                        const std::string& path) {
    if (path.empty() || folder.empty() || !isJournalPath(folder, path)) return std::nullopt;
    return option + " " + shownName(path) + " is one of the journals; name another file";
}

void guardJournals(const std::string& folder) {
    if (folder.empty()) return setOutputGuard(nullptr);
    // The folder is captured by copy, so the guard does not depend on the caller's string living
    // on. A returned text is the reason for refusing the place; nothing lets it pass.
    setOutputGuard([folder](const OutputPath& place) -> std::optional<std::string> {
        if (isJournalPlace(folder, place)) return "it is one of the journals";
        return std::nullopt;
    });
}

std::vector<KeptJournal> keptJournals(const std::string& folder, bool withBoards) {
    std::vector<KeptJournal> kept;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return kept;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const auto id = journalId(name);
        if (!id) continue;
        KeptJournal j;
        j.id = *id;
        j.path = folder + "/" + name;
        struct stat st {};
        if (::lstat(j.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        j.written = st.st_mtime;
        j.inUse = locked(j.path);
        // This opens and searches each file, so it is done only for callers that want the boards;
        // prune does without.
        if (withBoards) readBoardLine(j);
        kept.push_back(std::move(j));
    }
    ::closedir(dir);
    // Newest first, which prune relies on when it counts. Times in st_mtime are whole seconds
    // here, so equal ones are settled by the id, where the later start date sorts first.
    std::sort(kept.begin(), kept.end(), [](const KeptJournal& a, const KeptJournal& b) {
        return a.written != b.written ? a.written > b.written : a.id > b.id;
    });
    return kept;
}

void readBoardLine(KeptJournal& j) {
    // The last whole board line, looked for from the end: a journal that ends in a long spell
    // of pointer motion is read back only as far as its last move.
    const int fd = ::open(j.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    constexpr off_t kChunk = 64 * 1024;
    const std::string mark = "\n# board ";
    // The start of what was read before, to its first line end: the rest of the line the next
    // chunk back ends in.
    std::string carried;
    // Steps back through the file in 64 KiB chunks: one of 150000 bytes is read from 84464, then
    // from 18928, then from 0. A short read, as when the file shrinks meanwhile, ends the search
    // and leaves `j` without a board.
    for (off_t from = st.st_size; from > 0;) {
        const off_t at = std::max<off_t>(0, from - kChunk);
        std::string chunk(static_cast<size_t>(from - at), '\0');
        if (::pread(fd, chunk.data(), chunk.size(), at) != static_cast<ssize_t>(chunk.size()))
            break;
        from = at;
        // A line at the start of the file has no line end before it.
        const std::string text = (from == 0 ? "\n" : "") + chunk + carried;
        // The search runs from the last mark to the first, moving on when a line is cut or its
        // number is bad. At 0 it must stop by itself: found - 1 would wrap to the largest value
        // and start again from the end.
        for (size_t found = text.rfind(mark); found != std::string::npos;
             found = found == 0 ? std::string::npos : text.rfind(mark, found - 1)) {
            const size_t end = text.find('\n', found + 1);
            if (end == std::string::npos) continue;  // cut by a crash: the one before
            const std::string line = text.substr(found + 1, end - found - 1);
            // "# board " is 8 characters long, so the move count starts at 8. In "# board 12 xyz"
            // the blank is at 10, the count is 12 and the position is "xyz".
            const size_t blank = line.find(' ', 8);
            int moves = 0;
            if (blank == std::string::npos ||
                !wholeNumber(line.substr(8, blank - 8), 0, INT32_MAX, &moves))
                continue;
            j.moves = moves;
            j.position = line.substr(blank + 1);
            ::close(fd);
            return;
        }
        // A chunk with no line end is the middle of a line far longer than a board's.
        const size_t firstEnd = chunk.find('\n');
        // The line end is kept, since a line without one counts as cut. With this piece added, a
        // board line or its mark split between two chunks is found whole in the next round.
        carried = firstEnd == std::string::npos ? "" : chunk.substr(0, firstEnd + 1);
    }
    ::close(fd);
}

bool beginsAsJournal(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxJournalBytes) return false;
    bool sawGap = false;
    std::vector<ScriptCommand> cmds;
    try {
        LineReader in(path, path, false);
        for (std::string line; in.next(&line) && !in.cut();) {
            cmds.clear();
            std::string why;
            if (!parseScriptLine(line, in.lineNo(), cmds, &why) || !recordedLine(cmds, &sawGap))
                return false;
            // Past the comments and the gap: a session's own lines follow.
            if (sawGap && !cmds.empty() && cmds.back().kind != ScriptCommand::Kind::Gap)
                return true;
        }
    } catch (const ScriptError&) {
        return false;
    }
    // Reached when the file ends, or its last line is cut, before any session line: a journal with
    // its gap alone still passes, an empty file does not.
    return sawGap;
}

// Touches no file yet; that waits for begin(). path_ is built from folder_, since the parameter
// has been moved from, so folder_ has to be initialised first. A negative `keep` becomes 0, with
// which prune removes no journals. Folders are synced with fsync, the file with the cheaper
// fdatasync, which still brings its new length to the disk.
JournalFile::JournalFile(std::string folder, std::string name, int keep)
    : folder_(std::move(folder)),
      path_(folder_ + "/" + name + kSuffix),
      keep_(std::max(keep, 0)),
      file_(path_, RecordFile::Naming{"the journal", "the game goes on without it", true}),
      sync_([](int fd, bool folder) { return folder ? ::fsync(fd) : ::fdatasync(fd); }) {}

JournalFile::~JournalFile() {
    if (syncer_.joinable()) {
        {
            // Set under the mutex, so that the thread cannot test stop_, miss the notify and then
            // sleep out its second. The join must come before lockFd_ is closed, because the last
            // sync goes through it.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        syncer_.join();
    }
    if (pruneAtEnd_ && !failed_) prune();
    if (lockFd_ >= 0) ::close(lockFd_);
}

void JournalFile::setKeep(int keep) {
    keep_ = std::max(keep, 0);
    // Before the file has begun nothing is due, as begin() will prune by the new number.
    // Afterwards the pruning waits for the destructor.
    pruneAtEnd_ = begun_;
}

void JournalFile::startWith(const std::string& lines) {
    // Once begin() has written held_, these lines could no longer stand ahead of the session's, so
    // they are dropped.
    if (!begun_) held_ += lines;
}

void JournalFile::failWith(const std::string& message) {
    // From here on write and boardChanged return at once, so held_ does not grow again for a file
    // that cannot be written.
    failed_ = true;
    held_.clear();
    if (failureHeard_) failureHeard_(message);
}

void JournalFile::begin() {
    begun_ = true;
    if (!makeFolders(folder_)) {
        const std::string message =
            "cannot write the journal " + shownName(path_) + ": " + std::strerror(errno);
        std::cerr << "gambolix: " << message << "; the game goes on without it\n";
        return failWith(message);
    }
    // All that was held goes out as one chunk, so the file starts with the whole session so far or
    // the journal has failed.
    file_.write(held_);
    held_.clear();
    if (file_.failed()) return failWith(file_.failure());
    // The duplicate shares the open file with file_, so a lock taken through it holds until both
    // descriptors are closed. It is set before the thread starts, which can therefore read it
    // without the mutex. If it cannot be made, the journal is still written, but without lock or
    // syncing.
    lockFd_ = ::fcntl(file_.fd(), F_DUPFD_CLOEXEC, 0);
    if (lockFd_ >= 0) {
        ::flock(lockFd_, LOCK_EX | LOCK_NB);
        syncer_ = std::thread([this] { syncLoop(); });
    }
    prune();
}

// Now that this session's journal holds a move, the oldest beyond the kept number go, but for
// those a running copy writes; and what a kill left of an earlier version's renames.
void JournalFile::prune() {
    // With keep_ at 3 and four older journals, the newest two raise the count to 3 and the other
    // two are removed. One in use is counted but stays, even beyond the number.
    int newer = 1;  // this one
    for (const KeptJournal& j : keep_ > 0 ? keptJournals(folder_) : std::vector<KeptJournal>{}) {
        if (j.path == path_) continue;
        if (newer < keep_ || j.inUse) {
            ++newer;
            continue;
        }
        ::unlink(j.path.c_str());
    }
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const std::string temporary = "journal.script.";
        if (name.rfind(temporary, 0) != 0 || name.size() != temporary.size() + 6) continue;
        const std::string path = folder_ + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            now - st.st_mtime > kStaleTemporarySeconds)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

void JournalFile::write(const std::string& lines) {
    if (failed_) return;
    if (!begun_) {
        // Kept in memory, so a session in which the board never changes leaves no file.
        held_ += lines;
        return;
    }
    file_.write(lines);
    if (file_.failed()) return failWith(file_.failure());
    // The flag is raised after the write. Raised before it, the thread could clear it and sync
    // while the lines were still on their way, and they would wait for a later write to be synced.
    std::lock_guard lock(mutex_);
    dirty_ = true;
}

void JournalFile::boardChanged(int moves, const std::string& position) {
    if (failed_) return;
    // The held lines go out first, so the board line follows the input that led to it. If begin()
    // fails, write sees failed_ and does nothing. readBoardLine looks for exactly this form of
    // line.
    if (!begun_) begin();
    write("# board " + std::to_string(moves) + " " + position + "\n");
}

// Once a second, the lines written since the last sync go to the disk; the folder once, for the
// file's name. On the program's thread a sync could hold a frame up for as long as the disk takes.
void JournalFile::syncLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; });
        const bool folder = folderDue_;
        const bool data = dirty_ || folder;
        // Cleared before the sync and under the mutex: a write that comes during the sync raises
        // dirty_ again and is taken in the next round. The mutex is then let go, so write does not
        // wait for the disk.
        dirty_ = folderDue_ = false;
        const bool stopping = stop_;
        lock.unlock();
        if (data) sync_(lockFd_, false);
        if (folder) {
            const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                sync_(dir, true);
                ::close(dir);
            }
        }
        lock.lock();
        // `stopping` was read before this round's sync, so a stop that arrives during it brings
        // one more round, and lines written up to then still reach the disk.
        if (stopping && !dirty_) return;
    }
}

std::optional<LoadedJournal> loadJournal(const std::string& path, InputHistory& history,
                                         std::string* error, bool withLines) {
    auto refuse = [&](const std::string& why) -> std::optional<LoadedJournal> {
        *error = shownName(path) + ": " + why;
        return std::nullopt;
    };
    LoadedJournal loaded;
    // Filled apart from `history`, which is replaced only at the very end: a journal refused
    // anywhere on the way leaves the caller's history as it was.
    InputHistory read;
    int64_t at = 0;
    bool sawGap = false;
    size_t bytes = 0;
    std::vector<ScriptCommand> cmds;
    try {
        LineReader in(path, path, false);
        for (std::string line; in.next(&line);) {
            // Only whole lines count: a crash can leave the last one cut.
            if (in.cut()) {
                loaded.cut = true;
                break;
            }
            // One more for the line end, which the reader takes off.
            bytes += line.size() + 1;
            if (bytes > kMaxJournalBytes)
                return refuse("larger than any session (" + std::to_string(kMaxJournalBytes >> 20) +
                              " MiB)");
            const int lineNo = in.lineNo();
            loaded.wholeLines = lineNo;
            cmds.clear();
            std::string why;
            if (!parseScriptLine(line, lineNo, cmds, &why)) return refuse(notARecording(why));
            if (!recordedLine(cmds, &sawGap))
                return refuse(notARecording(
                    "they begin with gap 0 and hold only what the window gave: line " +
                    std::to_string(lineNo) + " is \"" + shownText(line, 40) + "\""));
            for (const ScriptCommand& c : cmds) {
                switch (c.kind) {
                    case ScriptCommand::Kind::Gap:
                        break;
                    case ScriptCommand::Kind::Wait:
                        // Commands fall on the poll reached so far: a wait of 5, a key, a wait of
                        // 3 and a button give entries at polls 5 and 8.
                        at += c.polls;
                        break;
                    case ScriptCommand::Kind::Undo:
                        // Later waits count from where the undo leaves the timeline. If the last
                        // entry kept is at poll 40, a wait of 10 and a key then land on poll 50,
                        // whatever poll had been reached before.
                        read.undo(c.from);
                        at = read.end();
                        break;
                    case ScriptCommand::Kind::Redo:
                        read.redo();
                        at = read.end();
                        break;
                    default:
                        read.add(at, c);
                        break;
                }
            }
        }
    } catch (const ScriptError& e) {
        if (e.line > 0)
            return refuse(notARecording("line " + std::to_string(e.line) + " is longer than " +
                                        std::to_string(kMaxScriptLine) + " characters"));
        // "cannot read PATH: why"
        return refuse(e.message.substr(e.message.rfind(": ") + 2));
    }
    if (!sawGap) return refuse(notARecording("it holds no session"));
    read.setEnd(at);

    // The Esc that ended the session would end the program again at once.
    std::vector<PollEntry>& entries = read.entries();
    // Looks at the last key or button of the session and at no other. An Esc there is removed,
    // though pointer motion may follow it; if it is anything else, an earlier Esc stays, because
    // the session went on after it. The Esc's line number is kept for copyJournalLines.
    for (size_t i = entries.size(); i-- > 0;) {
        if (!entries[i].hasKeyOrButton()) continue;
        std::vector<ScriptCommand>& cs = entries[i].commands;
        for (size_t k = cs.size(); k-- > 0;) {
            if (!isKeyOrButton(cs[k])) continue;
            if (cs[k].kind == ScriptCommand::Kind::Key && cs[k].key == "\x1b") {
                loaded.endedLine = cs[k].line;
                cs.erase(cs.begin() + static_cast<ptrdiff_t>(k));
                if (cs.empty()) entries.erase(entries.begin() + static_cast<ptrdiff_t>(i));
            }
            break;
        }
        break;
    }

    if (withLines) {
        struct Held : LineSink {
            std::string& text;
            explicit Held(std::string& t) : text(t) {}
            void write(const std::string& lines) override { text += lines; }
        } held(loaded.lines);
        std::string why;
        if (!copyJournalLines(path, loaded, held, &why)) return refuse(why);
    }
    history = std::move(read);
    return loaded;
}

bool copyJournalLines(const std::string& path, const LoadedJournal& loaded, LineSink& out,
                      std::string* error) {
    constexpr size_t kPiece = 64 << 10;
    std::string piece;
    try {
        LineReader in(path, path, false);
        std::string line;
        // Reads again just the lines that loading accepted, so a cut last line, or lines added
        // since, stay out. Fewer whole lines than before mean that the file has changed.
        while (in.lineNo() < loaded.wholeLines) {
            if (!in.next(&line) || in.cut()) {
                *error = "it changed while it was read";
                return false;
            }
            // The Esc stays readable as a comment but is no longer input, so replaying the copy
            // does not end the program there.
            if (in.lineNo() == loaded.endedLine) line = "# " + line + " (it ended the session)";
            piece += line;
            piece += '\n';
            // Handed on after a whole line, as LineSink requires, so a piece may run somewhat over
            // 64 KiB. When a later line fails, `out` has already been given the earlier pieces.
            if (piece.size() >= kPiece) {
                out.write(piece);
                piece.clear();
            }
        }
    } catch (const ScriptError& e) {
        *error = e.message.substr(e.message.rfind(": ") + 2);
        return false;
    }
    if (!piece.empty()) out.write(piece);
    return true;
}

}  // namespace gx
