// GAMBOLIX_LATENCY_LOG: for each input the host takes in, the time until the next frame was
// presented, in microseconds, one line each ("key", "button" or "move" and the time).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace gx {

class LatencyLog {
  public:
    // An empty path keeps no log.
    explicit LatencyLog(const std::string& path);
    ~LatencyLog();
    LatencyLog(const LatencyLog&) = delete;
    LatencyLog& operator=(const LatencyLog&) = delete;

    void frameRate(uint64_t periodNs);
    // An input of `kind` that came at `ns`, waiting for the frame that shows it.
    void input(const char* kind, uint64_t ns);
    // A frame was presented at `ns`: every input waiting is written with its time.
    void presented(uint64_t ns);

  private:
    std::FILE* file_ = nullptr;
    std::vector<std::pair<const char*, uint64_t>> pending_;
    bool movePending_ = false;
};

}  // namespace gx
