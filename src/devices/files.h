// The files of the current directory, opened by name for reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gx {

class Files {
  public:
    // Reads up to maxBytes of the file `name` (no directory part) and closes it again. The exact
    // name is tried first; where no such file exists, a name that differs only in case is taken,
    // so that a data set copied from a DOS disk in capitals works. A file that is missing, is a
    // directory or cannot be read ends the program with "Datei nicht gefunden", naming the file.
    std::vector<uint8_t> read(const std::string& name, size_t maxBytes, const char* routine) const;

    // The name a file would be opened by, or nothing when there is none.
    std::optional<std::string> resolve(const std::string& name) const;
};

}  // namespace gx
