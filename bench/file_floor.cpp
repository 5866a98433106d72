// The floor of a whole headless game: the same file reads it makes, in the same order, and
// nothing else. Each name in LIST (one a line) is opened in DATA_DIR, read once and closed, as
// the game's files are. scripts/bench.sh times it beside the game in one run.
//   gambolix-file-floor DATA_DIR LIST
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gambolix-file-floor DATA_DIR LIST\n");
        return 2;
    }
    const int dir = ::open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<std::string> names;
    std::ifstream list(argv[2]);
    for (std::string name; std::getline(list, name);)
        if (!name.empty()) names.push_back(name);
    static unsigned char buffer[8192];
    size_t bytes = 0;
    for (const std::string& name : names) {
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
            bytes += static_cast<size_t>(got);
            if (static_cast<size_t>(got) < sizeof buffer) break;
        }
        ::close(fd);
    }
    return bytes == 0 && !names.empty() ? 1 : 0;
}
