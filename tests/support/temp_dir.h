// A fresh folder for the files a test writes, removed afterwards: every test's scratch folder is
// one of these.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/files.h"

namespace gx::test {

class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/gambolix-test-XXXXXX";
        if (::mkdtemp(tmpl) == nullptr)
            throw std::filesystem::filesystem_error(
                "no scratch folder", tmpl, std::error_code(errno, std::generic_category()));
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    void write(const std::string& name, const std::string& content) const {
        spit(path_ / name, content);
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        spit(path_ / name, bytes);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace gx::test
