// A folder of the fuzzer's own on a memory file system, made once per process. The game opens
// its files by bare name, so each input is written there under the name the game asks for, and
// the input is run with that folder as the current directory; between inputs the directory is
// the one the fuzzer was started in, so corpus and crash paths given to it keep their meaning.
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
    int fd = -1;       // the scratch folder
    int startFd = -1;  // the folder the fuzzer was started in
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
    d.startFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.fd < 0 || d.startFd < 0) {
        std::perror("open");
        std::abort();
    }
    std::atexit(removeScratchDir);
}

// The scratch folder is the current directory while one of these lives.
class InScratchDir {
  public:
    InScratchDir() {
        if (::fchdir(scratchDir().fd) != 0) std::abort();
    }
    ~InScratchDir() {
        if (::fchdir(scratchDir().startFd) != 0) std::abort();
    }
    InScratchDir(const InScratchDir&) = delete;
    InScratchDir& operator=(const InScratchDir&) = delete;
};

inline void writeFile(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) {
        std::perror(name);
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace gx::fuzz
