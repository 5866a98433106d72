// Running a program as its users do, through the shell, and what it leaves behind.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/temp_dir.h"

namespace gx::test {

struct Outcome {
    int status = -1;  // the exit status; 128 + the signal for a run a signal ended
    std::string out, err;
};

enum class Output {
    Apart,     // standard output in `out`, standard error in `err`
    Together,  // both in `out`, in the order they came
};

// Runs the shell command `command` in the folder `dir`. Its output is caught in a folder of its
// own, so nothing is added to `dir`.
inline Outcome runIn(const std::filesystem::path& dir, const std::string& command,
                     Output output = Output::Apart) {
    const TempDir caught;
    const std::filesystem::path out = caught.path() / "out.txt", err = caught.path() / "err.txt";
    const std::string redirect = output == Output::Together
                                     ? " >'" + out.string() + "' 2>&1"
                                     : " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw =
        std::system(("cd '" + dir.string() + "' && { " + command + "\n}" + redirect).c_str());
    Outcome o;
    if (WIFEXITED(raw))
        o.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        o.status = 128 + WTERMSIG(raw);
    o.out = slurp(out);
    o.err = slurp(err);
    return o;
}

}  // namespace gx::test
