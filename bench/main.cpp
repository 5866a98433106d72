// The benchmark program. Every routine it measures reads its files from the data folder the build
// made (or the one given with --data DIR, or in $GX_BENCH_DATA). Google Benchmark's own options
// are passed on.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bench_machine.h"
#include "ratio_reporter.h"

int main(int argc, char** argv) {
    std::string dataDir = GX_BENCH_DATA_DIR;
    if (const char* env = std::getenv("GX_BENCH_DATA")) dataDir = env;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc)
            dataDir = argv[++i];
        else
            args.push_back(argv[i]);
    }
    gx::bench::dataDir() = dataDir;
    if (gx::bench::dataDirFd() < 0) {
        std::cerr << "gambolix-bench: cannot open the data folder " << dataDir << ": "
                  << std::strerror(errno) << '\n';
        return 2;
    }
    // Every benchmark starts from a started game: make sure the data set allows one.
    try {
        gx::bench::StartedGame check;
    } catch (const std::exception& e) {
        std::cerr << "gambolix-bench: the data set in " << dataDir
                  << " does not start a game: " << e.what() << '\n';
        return 2;
    }

    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    gx::bench::RatioReporter reporter(::isatty(STDOUT_FILENO)
                                          ? benchmark::ConsoleReporter::OO_ColorTabular
                                          : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
