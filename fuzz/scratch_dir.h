// A folder of the fuzzer's own on a memory file system, made once per process and made the
// current directory: the game opens its files by bare name, so each input is written there under
// the name the game asks for.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace gx::fuzz {

inline std::filesystem::path& scratchDir() {
    static std::filesystem::path dir;
    return dir;
}

inline void removeScratchDir() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(scratchDir(), ec);
}

inline void enterScratchDir() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string tmpl = std::string(base) + "/gambolix-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    scratchDir() = tmpl;
    std::filesystem::current_path(scratchDir());
    std::atexit(removeScratchDir);
}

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
