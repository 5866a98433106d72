// Where a session's lines go. Each chunk of whole lines is written at once or not at all, so a
// recording that stops for any reason (a kill, a full disk) still replays up to its last line.
#pragma once

#include <ostream>
#include <string>

namespace gx {

class LineSink {
  public:
    virtual ~LineSink() = default;
    // Takes a chunk of whole lines, each ending in '\n'.
    virtual void write(const std::string& lines) = 0;
};

// Into a stream, flushed after every chunk (tests).
class StreamSink : public LineSink {
  public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void write(const std::string& lines) override { out_ << lines << std::flush; }

  private:
    std::ostream& out_;
};

// Into a file, written through to the kernel at every chunk, so that the lines survive the
// program's end however it comes. The file named is not touched until the first chunk: that is
// written to a new file beside it, which then takes the name. A write that fails is reported
// once, on standard error, with the file and the reason; what was written before stays, the
// partial chunk is cut off again, and nothing more is written.
class RecordFile : public LineSink {
  public:
    explicit RecordFile(std::string path);
    ~RecordFile() override;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    void write(const std::string& lines) override;
    // Has any write failed (and been reported)?
    bool failed() const { return failed_; }

  private:
    void fail(const std::string& what, int error);

    std::string path_;
    int fd_ = -1;
    off_t size_ = 0;  // the bytes of whole chunks in the file
    bool failed_ = false;
};

}  // namespace gx
