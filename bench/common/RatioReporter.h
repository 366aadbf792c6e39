#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The console reporter of our benchmark programs: it also keeps each benchmark's time per
// iteration (the median when the benchmarks run repeatedly), so that a program can print
// its times against the baseline measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Cpu, Real };

    explicit RatioReporter(Clock clock, OutputOptions options = OO_Defaults)
        : ConsoleReporter(options), clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            times_[run.run_name.str()] =
                clock_ == Clock::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time per iteration of a benchmark (with its arguments, e.g. "Insert/100"), in the
    // benchmark's time unit; nothing when it did not run.
    std::optional<double> time(const std::string& name) const {
        const auto found = times_.find(name);
        return found == times_.end() ? std::nullopt : std::optional<double>(found->second);
    }

    // The time of `name` over the time of `baseline`; nothing when either did not run or the
    // baseline took no time.
    std::optional<double> ratio(const std::string& name, const std::string& baseline) const {
        const std::optional<double> a = time(name);
        const std::optional<double> b = time(baseline);
        if (!a || !b || *b <= 0) {
            return std::nullopt;
        }
        return *a / *b;
    }

private:
    Clock clock_;
    std::map<std::string, double> times_;
};
