// The console report with a summary at its end: for every routine its median time, the median of
// its floor (the benchmark of the same name ending in "/floor" instead of "/game") and their
// ratio, as a Markdown table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace gx::bench {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    struct Figures {
        std::vector<double> ns;          // real time of each repetition, in nanoseconds
        std::vector<double> perWriteNs;  // the per_write counter of each repetition
        double medianNs = -1,
               medianPerWriteNs = -1;  // from the median aggregate, when there is one
        std::string error;
        int64_t family = 0;  // the order of registration
    };
    std::map<std::string, Figures> figures_;
};

}  // namespace gx::bench
