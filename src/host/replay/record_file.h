// A recording's file. Each chunk of whole lines is written at once or not at all, so a
// recording that stops for any reason (a kill, a full disk) still replays up to its last line.
#pragma once

#include <string>

#include "host/replay/line_sink.h"

namespace gx {

// Into a file, written through to the kernel at every chunk, so that the lines survive the
// program's end however it comes. The file named is not touched until the first chunk: that is
// written to a new file beside it, which then takes the name (only a regular file is replaced; a
// link is followed once; /dev/stdout is written straight into: machine/output_path.h). A write
// that fails is reported once, on standard error, with the file and the reason; what was written
// before stays, the partial chunk is cut off again, and nothing more is written.
class RecordFile : public LineSink {
  public:
    struct Naming {
        std::string what = "the recording";              // what a failure names
        std::string after = "the recording stops here";  // and what it says follows
        // A new file made under its own name, never one replaced: the first chunk is written
        // straight into it, and a file already there is a failure.
        bool createNew = false;
    };
    explicit RecordFile(std::string path) : RecordFile(std::move(path), Naming{}) {}
    RecordFile(std::string path, Naming naming);
    ~RecordFile() override;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    void write(const std::string& lines) override;
    // Has any write failed (and been reported)?
    bool failed() const { return failed_; }
    // What the failure said ("cannot write the journal PATH: REASON").
    const std::string& failure() const { return failure_; }
    // The file's descriptor once it has taken its name, else -1.
    int fd() const { return fd_; }

  private:
    bool open(const std::string& lines);
    bool fail(int error);  // false

    std::string path_;
    Naming naming_;
    int fd_ = -1;
    off_t size_ = 0;  // the bytes of whole chunks in the file (-1: standard output)
    bool failed_ = false;
    std::string failure_;
};

}  // namespace gx
