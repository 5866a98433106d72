/*
 * Gathers the timings of every reported run under its benchmark's name, then prints one table row
 * per routine with its floor and their ratio. ReportRuns fills the map as results arrive, and
 * Finalize reads it once the runs are over. Times are held in nanoseconds whatever unit a
 * benchmark displays, so routine and floor can be divided directly. A negative figure means no
 * value.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace gx::bench {
namespace {

// The multiplier is units per second: 2.5 ms becomes 2.5 / 1e3 * 1e9 = 2,500,000 ns.
double toNs(double value, benchmark::TimeUnit unit) {
    return value / benchmark::GetTimeUnitMultiplier(unit) * 1e9;
}

// Takes a copy, so sorting leaves the caller's repetitions in the order they ran. An even count
// averages the middle two: 1, 2, 4, 9 gives 3.
double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string formatNs(double ns) {
    char text[32];
    if (ns < 0)
        return "—";
    else if (ns < 1e3)
        std::snprintf(text, sizeof text, "%.1f ns", ns);
    else if (ns < 1e6)
        std::snprintf(text, sizeof text, "%.2f µs", ns / 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    return text;
}

const std::string kGame = "/game", kFloor = "/floor";

// The size test comes first because the unsigned subtraction would wrap for a string shorter than
// the tail.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // The run name carries no aggregate suffix, so repetitions and their median land in one
        // entry.
        const std::string name = run.run_name.str();
        Figures& f = figures_[name];
        f.family = run.family_index;
        // One failed repetition marks the whole benchmark as failed in the table, even if others
        // gave times.
        if (run.error_occurred) {
            f.error = run.error_message;
            continue;
        }
        const auto perWrite = run.counters.find("per_write");
        if (run.run_type == Run::RT_Aggregate) {
            // Mean, deviation and other aggregates are passed over, or they would distort the
            // figures.
            if (run.aggregate_name != "median") continue;
            f.medianNs = toNs(run.GetAdjustedRealTime(), run.time_unit);
            if (perWrite != run.counters.end()) f.medianPerWriteNs = perWrite->second.value * 1e9;
        } else {
            f.ns.push_back(toNs(run.GetAdjustedRealTime(), run.time_unit));
            if (perWrite != run.counters.end())
                f.perWriteNs.push_back(perWrite->second.value * 1e9);
        }
    }
}

void RatioReporter::Finalize() {
    // The library's median wins; without one it is worked out from the single runs.
    auto medianOf = [&](const Figures& f) { return f.medianNs >= 0 ? f.medianNs : median(f.ns); };
    std::ostream& out = GetOutputStream();
    out << "\nMedian real time of each benchmark; ratio = routine / floor (goal: under 1.3)\n\n"
        << "| Benchmark | Time | Floor | Ratio |\n"
        << "|---|---:|---:|---:|\n";
    // In the order of registration, whatever order the runs were interleaved in.
    std::vector<std::string> order;
    for (const auto& [name, f] : figures_) order.push_back(name);
    std::sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
        return figures_[a].family < figures_[b].family;
    });
    for (const std::string& name : order) {
        if (endsWith(name, kFloor)) continue;
        const Figures& f = figures_[name];
        // "drawBoard/game" becomes "drawBoard" and is matched with "drawBoard/floor"; a name
        // without the ending is kept whole.
        const std::string base =
            endsWith(name, kGame) ? name.substr(0, name.size() - kGame.size()) : name;
        out << "| " << base << " | ";
        if (!f.error.empty()) {
            out << "failed: " << f.error << " | | |\n";
            continue;
        }
        const double ns = medianOf(f);
        out << formatNs(ns);
        const double perWrite = f.medianPerWriteNs >= 0 ? f.medianPerWriteNs : median(f.perWriteNs);
        if (perWrite >= 0) out << " (" << formatNs(perWrite) << " per register write)";
        const auto floor = figures_.find(base + kFloor);
        // A floor that was filtered out or failed leaves the routine's time standing without a
        // ratio.
        if (floor == figures_.end() || !floor->second.error.empty()) {
            out << " | none | — |\n";
            continue;
        }
        const double floorNs = medianOf(floor->second);
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.2f", ns / floorNs);
        out << " | " << formatNs(floorNs) << " | " << ratio << " |\n";
    }
    out.flush();
}

}  // namespace gx::bench
