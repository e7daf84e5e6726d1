#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// Console reporter that also keeps the mean real time of each benchmark, so a benchmark binary
// can print its ratio against the baseline measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (!run.error_occurred) times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};
