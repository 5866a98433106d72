#include "host/replay/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <vector>

namespace gx {
namespace {

constexpr const char* kJournalName = "journal.script";
constexpr const char* kPreviousName = "journal.previous.script";

// Makes `path` and the folders above it that are missing, as the base folder of the state files
// is made: readable by the user alone. False with errno set when one cannot be made.
bool makeFolders(const std::string& path) {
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

// Whether a chunk holds a key, a button, an undo or a redo: what makes a session worth keeping.
bool holdsInput(const std::string& lines) {
    std::istringstream in(lines);
    std::vector<ScriptCommand> commands;
    for (std::string line; std::getline(in, line);) {
        commands.clear();
        if (!parseScriptLine(line, 0, commands, nullptr)) continue;
        for (const ScriptCommand& c : commands)
            if (isKeyOrButton(c) || c.kind == ScriptCommand::Kind::Undo ||
                c.kind == ScriptCommand::Kind::Redo)
                return true;
    }
    return false;
}

}  // namespace

std::string journalPath(const std::string& folder) {
    return folder + "/" + kJournalName;
}

std::string previousJournalPath(const std::string& folder) {
    return folder + "/" + kPreviousName;
}

JournalFile::JournalFile(std::string folder)
    : folder_(std::move(folder)),
      path_(journalPath(folder_)),
      file_(path_, RecordFile::Naming{"the journal", "the game goes on without it",
                                      previousJournalPath(folder_)}) {}

JournalFile::~JournalFile() {
    if (syncer_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        syncer_.join();
    }
    if (syncFd_ >= 0) ::close(syncFd_);
}

void JournalFile::startWith(const std::string& lines) {
    if (!begun_) held_ += lines;
}

void JournalFile::begin() {
    begun_ = true;
    if (!makeFolders(folder_)) {
        failed_ = true;
        std::cerr << "gambolix: cannot write the journal " << path_ << ": " << std::strerror(errno)
                  << "; the game goes on without it\n";
        held_.clear();
        return;
    }
    file_.write(held_);
    held_.clear();
    if (file_.failed()) {
        failed_ = true;
        return;
    }
    syncFd_ = ::fcntl(file_.fd(), F_DUPFD_CLOEXEC, 0);
    if (syncFd_ >= 0) syncer_ = std::thread([this] { syncLoop(); });
}

void JournalFile::write(const std::string& lines) {
    if (failed_) return;
    if (!begun_) {
        held_ += lines;
        if (holdsInput(lines)) begin();
        return;
    }
    file_.write(lines);
    if (file_.failed()) {
        failed_ = true;
        return;
    }
    {
        std::lock_guard lock(mutex_);
        dirty_ = true;
    }
}

// Once a second, the lines written since the last sync go to the disk; the folder once, for the
// file's name. On the program's thread a sync could hold a frame up for as long as the disk takes.
void JournalFile::syncLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; });
        const bool folder = folderDue_;
        const bool data = dirty_ || folder;
        dirty_ = folderDue_ = false;
        const bool stopping = stop_;
        lock.unlock();
        if (data) ::fdatasync(syncFd_);
        if (folder) {
            const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
        lock.lock();
        if (stopping && !dirty_) return;
    }
}

std::optional<LoadedJournal> loadJournal(const std::string& path, InputHistory& history,
                                         std::string* error) {
    auto refuse = [&](const std::string& why) -> std::optional<LoadedJournal> {
        *error = path + ": " + why;
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("not a regular file");
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int why = errno;
            ::close(fd);
            return refuse(std::strerror(why));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);

    LoadedJournal loaded;
    const std::string notOne = "not a gambolix journal or recording";
    // Only whole lines count: a crash can leave the last one cut.
    const size_t lastEnd = text.rfind('\n');
    const size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    loaded.cut = whole < text.size();
    text.resize(whole);

    InputHistory read;
    int64_t at = 0;
    bool sawGap = false;
    std::vector<std::string> lines;
    std::vector<ScriptCommand> cmds;
    for (size_t from = 0; from < text.size();) {
        const size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
        const std::string& line = lines.back();
        const int lineNo = static_cast<int>(lines.size());
        if (line.size() > kMaxScriptLine)
            return refuse(notOne + " (line " + std::to_string(lineNo) + " is too long)");
        cmds.clear();
        std::string why;
        if (!parseScriptLine(line, lineNo, cmds, &why)) return refuse(notOne + " (" + why + ")");
        if (cmds.empty()) continue;
        // Only what the window writes: no shot, no click or type, and gap 0 first.
        const ScriptCommand::Kind kind = cmds[0].kind;
        const bool written = kind != ScriptCommand::Kind::Shot && !cmds[0].shorthand &&
                             (kind == ScriptCommand::Kind::Gap ? cmds[0].polls == 0 : sawGap);
        if (!written)
            return refuse(notOne + " (they begin with gap 0 and hold only what the window " +
                          "gave: line " + std::to_string(lineNo) + " is \"" + line.substr(0, 40) +
                          "\")");
        sawGap = true;
        for (const ScriptCommand& c : cmds) {
            switch (c.kind) {
                case ScriptCommand::Kind::Gap:
                    break;
                case ScriptCommand::Kind::Wait:
                    at += c.polls;
                    break;
                case ScriptCommand::Kind::Undo:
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
    if (!sawGap) return refuse(notOne + " (it holds no session)");
    read.setEnd(at);

    // The Esc that ended the session would end the program again at once.
    std::vector<PollEntry>& entries = read.entries();
    for (size_t i = entries.size(); i-- > 0;) {
        if (!entries[i].hasKeyOrButton()) continue;
        std::vector<ScriptCommand>& cs = entries[i].commands;
        for (size_t k = cs.size(); k-- > 0;) {
            if (!isKeyOrButton(cs[k])) continue;
            if (cs[k].kind == ScriptCommand::Kind::Key && cs[k].key == "\x1b") {
                std::string& line = lines[static_cast<size_t>(cs[k].line - 1)];
                line = "# " + line + " (it ended the session)";
                cs.erase(cs.begin() + static_cast<ptrdiff_t>(k));
                if (cs.empty()) entries.erase(entries.begin() + static_cast<ptrdiff_t>(i));
            }
            break;
        }
        break;
    }

    for (const std::string& line : lines) loaded.lines += line + '\n';
    loaded.wholeLines = static_cast<int>(lines.size());
    history = std::move(read);
    return loaded;
}

}  // namespace gx
