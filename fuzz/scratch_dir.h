// A folder of the fuzzer's own on a memory file system, made once per process. The game opens
// its files by bare name in the folder its Files hold, so each input is written there under the
// name the game asks for; the current directory never changes, so corpus and crash paths given to
// the fuzzer keep their meaning.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace gx::fuzz {

struct ScratchDir {
    std::filesystem::path path;
    int fd = -1;  // the scratch folder
};

inline ScratchDir& scratchDir() {
    static ScratchDir dir;
    return dir;
}

inline void removeScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir().path, ec);
}

inline void makeScratchDir() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/gambolix-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    ScratchDir& d = scratchDir();
    d.path = tmpl;
    d.fd = ::open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.fd < 0) {
        std::perror("open");
        std::abort();
    }
    std::atexit(removeScratchDir);
}

// Writes `name` in the scratch folder.
inline void writeFile(const char* name, const uint8_t* data, size_t size) {
    const int fd = ::openat(scratchDir().fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(name);
        std::abort();
    }
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

}  // namespace gx::fuzz
