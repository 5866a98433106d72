#include "machine/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "machine/errors.h"

namespace gx {
namespace {

bool isRegularFile(int dir, const char* name) {
    struct stat st {};
    return ::fstatat(dir, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// A handle on the folder for the opens relative to it; its listing, for the search by case, is
// opened only when it is needed (and may be refused where the folder cannot be read).
int openDirectory(const char* path) {
    return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

FileStream::FileStream(const Files& files, const std::string& name, const char* routine)
    : name_(name), routine_(routine) {
    if (name.empty() || name.find('/') != std::string::npos)
        throw FatalError(kFileNotFound, name, routine);
    if (files.held_) {
        const auto found = files.held_->find(name);
        if (found != files.held_->end()) {
            held_ = &found->second;
            return;
        }
    }
    // The exact name is opened straight away; the search by case runs only when there is no file
    // of that name.
    bool noSuchFile = false;
    bool opened = openAt(files.dir_, name, noSuchFile);
    if (!opened && noSuchFile) {
        const auto other = files.resolve(name);
        opened = other && *other != name && openAt(files.dir_, *other, noSuchFile);
    }
    if (!opened) {
        // The report's text is the program's own; the line on standard error can say why.
        FatalError e(kFileNotFound, name, routine);
        if (error_ != 0) e.setReason(std::strerror(error_));
        throw e;
    }
    if (files.held_) {
        // Read whole now and served from the folder's copy from here on.
        std::vector<uint8_t> bytes(buffer_, buffer_ + firstBytes_);
        while (!ended_) {
            const size_t got = readSome();
            if (got == SIZE_MAX) throw FatalError(kFileNotFound, name_, routine_);
            bytes.insert(bytes.end(), buffer_, buffer_ + got);
        }
        ::close(fd_);
        fd_ = -1;
        held_ = &files.held_->insert_or_assign(name, std::move(bytes)).first->second;
    }
}

FileStream::~FileStream() {
    if (fd_ >= 0) ::close(fd_);
}

size_t FileStream::readSome() {
    ssize_t got;
    do got = ::read(fd_, buffer_, kBufferBytes);
    while (got < 0 && errno == EINTR);
    if (got < 0) return SIZE_MAX;
    // A short read of a regular file is its end, so a file smaller than a buffer takes a single
    // read.
    ended_ = static_cast<size_t>(got) < kBufferBytes;
    return static_cast<size_t>(got);
}

// Opens `path` and makes the first read, so that every failure of the open shows here. A
// directory opens but does not read: it counts as no such file. O_NONBLOCK keeps a FIFO from
// holding up the open and changes nothing for a regular file. Only an empty first read or a full
// one is checked for being a regular file: a FIFO reads as empty, and only a regular file is
// sure to end, which matters now that nothing caps how much is read.
bool FileStream::openAt(int dir, const std::string& path, bool& noSuchFile) {
    fd_ = ::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        noSuchFile = errno == ENOENT;
        // Anything but a missing file (no permission, no descriptors left) is worth saying.
        if (!noSuchFile) error_ = errno;
        return false;
    }
    firstBytes_ = readSome();
    bool ok = firstBytes_ != SIZE_MAX;
    noSuchFile = !ok && errno == EISDIR;
    if (!ok && !noSuchFile) error_ = errno;
    if (ok && (firstBytes_ == 0 || firstBytes_ == kBufferBytes)) {
        struct stat st {};
        ok = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    if (!ok) {
        ::close(fd_);
        fd_ = -1;
    }
    return ok;
}

std::span<const uint8_t> FileStream::next() {
    if (held_) {
        if (firstTaken_) return {};
        firstTaken_ = true;
        return {held_->data(), held_->size()};
    }
    if (!firstTaken_) {
        firstTaken_ = true;
        return {buffer_, firstBytes_};
    }
    if (ended_) return {};
    const size_t got = readSome();
    if (got == SIZE_MAX) {
        FatalError e(kFileNotFound, name_, routine_);
        e.setReason(std::strerror(errno));
        throw e;
    }
    return {buffer_, got};
}

Files::Files() : dir_(openDirectory(".")) {
    // Should even that fail, names are looked up in whatever the current directory is.
    if (dir_ < 0) dir_ = AT_FDCWD;
}

Files::Files(const std::string& dir) : dir_(openDirectory(dir.c_str())) {
    if (dir_ < 0) throw std::system_error(errno, std::generic_category(), dir);
}

Files::~Files() {
    if (dir_ >= 0) ::close(dir_);
}

Files::Files(Files&& other) noexcept
    : dir_(std::exchange(other.dir_, -1)), held_(std::move(other.held_)) {}

Files& Files::operator=(Files&& other) noexcept {
    if (this != &other) {
        if (dir_ >= 0) ::close(dir_);
        dir_ = std::exchange(other.dir_, -1);
        held_ = std::move(other.held_);
    }
    return *this;
}

void Files::hold(bool on) {
    if (on && !held_)
        held_ = std::make_unique<Held>();
    else if (!on)
        held_.reset();
}

std::optional<std::string> Files::resolve(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    if (isRegularFile(dir_, name.c_str())) return name;
    // The listing reads through a descriptor of its own, so the folder's stays where it is.
    const int listing = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return std::nullopt;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0 && isRegularFile(dir_, e->d_name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::vector<uint8_t> Files::read(const std::string& name, size_t maxBytes,
                                 const char* routine) const {
    FileStream in = open(name, routine);
    std::vector<uint8_t> bytes;
    while (bytes.size() < maxBytes) {
        const auto got = in.next();
        if (got.empty()) break;
        bytes.insert(
            bytes.end(), got.begin(),
            got.begin() + static_cast<ptrdiff_t>(std::min(got.size(), maxBytes - bytes.size())));
    }
    return bytes;
}

}  // namespace gx
