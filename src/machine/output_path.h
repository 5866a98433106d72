// Where a file the program is asked to write may go. Only a regular file is replaced (or a new one
// made): a device, a FIFO, a folder or a socket in its place is refused with its reason, so that a
// screenshot or a recording never takes the place of something else. A symbolic link is followed
// once, to a regular file or a name not yet taken, which is then written in the link's target's
// own folder; a link to a link is refused. "/dev/stdout" is standard output itself, written
// straight into when it is a pipe or a regular file.
#pragma once

#include <optional>
#include <string>

namespace gx {

struct OutputPath {
    std::string path;             // the file to write or replace
    bool standardOutput = false;  // write into descriptor 1 as it stands
    bool exists = false;          // a regular file of that name is there already
};

// The place to write `path`, or nothing with *error saying why ("cannot write PATH: REASON"),
// and *reason, when given, the REASON alone.
std::optional<OutputPath> outputPath(const std::string& path, std::string* error,
                                     std::string* reason = nullptr);

}  // namespace gx
