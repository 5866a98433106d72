// Where a session's lines go: a chunk of whole lines at a time.
#pragma once

#include <string>
#include <vector>

namespace gx {

class LineSink {
  public:
    virtual ~LineSink() = default;
    // Takes a chunk of whole lines, each ending in '\n'.
    virtual void write(const std::string& lines) = 0;
};

// Into each of several sinks.
class TeeSink : public LineSink {
  public:
    void add(LineSink& sink) { sinks_.push_back(&sink); }
    void write(const std::string& lines) override {
        for (LineSink* s : sinks_) s->write(lines);
    }

  private:
    std::vector<LineSink*> sinks_;
};

}  // namespace gx
