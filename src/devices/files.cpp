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
    const auto path = resolve(name);
    if (!path) throw FatalError(kFileNotFound, name, routine);
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FatalError(kFileNotFound, name, routine);
    std::vector<uint8_t> bytes;
    uint8_t chunk[8192];
    while (bytes.size() < maxBytes) {
        const size_t want = std::min(sizeof chunk, maxBytes - bytes.size());
        const ssize_t got = ::read(fd, chunk, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            throw FatalError(kFileNotFound, name, routine);
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return bytes;
}

}  // namespace gx
