#include "host/replay/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace gx {

RecordFile::RecordFile(std::string path, Naming naming)
    : path_(std::move(path)), naming_(std::move(naming)) {}

RecordFile::~RecordFile() {
    if (fd_ >= 0) {
        ::fsync(fd_);
        ::close(fd_);
    }
}

void RecordFile::fail(int error) {
    failed_ = true;
    std::cerr << "gambolix: cannot write " << naming_.what << ' ' << path_ << ": "
              << std::strerror(error) << "; " << naming_.after << '\n';
}

void RecordFile::write(const std::string& lines) {
    if (failed_) return;
    if (fd_ < 0) {
        // The first chunk goes into a new file beside the one named, which then takes its name:
        // an earlier file of that name is replaced only by one that holds something.
        std::string temp = path_ + ".XXXXXX";
        fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd_ < 0) return fail(errno);
        ::fchmod(fd_, 0644);
        const ssize_t n = ::write(fd_, lines.data(), lines.size());
        // A short write is a full disk.
        int why = n == static_cast<ssize_t>(lines.size()) ? 0 : n < 0 ? errno : ENOSPC;
        bool kept = false;
        if (why == 0 && !naming_.previous.empty()) {
            kept = ::rename(path_.c_str(), naming_.previous.c_str()) == 0;
            if (!kept && errno != ENOENT) why = errno;
        }
        if (why == 0 && ::rename(temp.c_str(), path_.c_str()) != 0) {
            why = errno;
            // The earlier file goes back to its name.
            if (kept) ::rename(naming_.previous.c_str(), path_.c_str());
        }
        if (why != 0) {
            ::close(fd_);
            fd_ = -1;
            ::unlink(temp.c_str());
            return fail(why);
        }
        size_ = static_cast<off_t>(lines.size());
        return;
    }
    size_t done = 0;
    while (done < lines.size()) {
        const ssize_t n = ::write(fd_, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // Whole lines or nothing: the part of this chunk that did go in is cut off again.
            if (::ftruncate(fd_, size_) == 0) ::lseek(fd_, size_, SEEK_SET);
            return fail(error);
        }
        done += static_cast<size_t>(n);
    }
    size_ += static_cast<off_t>(lines.size());
}

}  // namespace gx
