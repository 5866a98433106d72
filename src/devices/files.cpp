#include "devices/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "devices/errors.h"

namespace gx {
namespace {

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

enum class Outcome { Read, NoSuchFile, Failed };

// Opens `path` for reading and reads up to maxBytes of it into `bytes`, then closes it. A short
// read of a regular file is its end, so a file smaller than a chunk takes a single read. Only an
// empty result is checked for being a regular file (a FIFO reads as empty); O_NONBLOCK keeps a
// FIFO from holding up the open and changes nothing for a regular file. A directory opens but
// does not read: it counts as no such file.
Outcome readFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? Outcome::NoSuchFile : Outcome::Failed;
    Outcome outcome = Outcome::Read;
    uint8_t chunk[8192];
    while (bytes.size() < maxBytes) {
        const size_t want = std::min(sizeof chunk, maxBytes - bytes.size());
        const ssize_t got = ::read(fd, chunk, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            outcome = errno == EISDIR ? Outcome::NoSuchFile : Outcome::Failed;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (static_cast<size_t>(got) < want) break;
    }
    if (outcome == Outcome::Read && bytes.empty()) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) outcome = Outcome::Failed;
    }
    ::close(fd);
    return outcome;
}

}  // namespace

std::optional<std::string> Files::resolve(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    if (isRegularFile(name)) return name;
    DIR* dir = ::opendir(".");
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0 && isRegularFile(e->d_name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::vector<uint8_t> Files::read(const std::string& name, size_t maxBytes,
                                 const char* routine) const {
    if (name.empty() || name.find('/') != std::string::npos)
        throw FatalError(kFileNotFound, name, routine);
    // The exact name is opened straight away; the search by case runs only when there is no file
    // of that name.
    std::vector<uint8_t> bytes;
    Outcome outcome = readFile(name, maxBytes, bytes);
    if (outcome == Outcome::NoSuchFile) {
        const auto other = resolve(name);
        outcome = other && *other != name ? readFile(*other, maxBytes, bytes) : Outcome::Failed;
    }
    if (outcome != Outcome::Read) throw FatalError(kFileNotFound, name, routine);
    return bytes;
}

}  // namespace gx
