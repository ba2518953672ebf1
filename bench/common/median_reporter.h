#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vx::bench {

// The median of measured values; 0 for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The console table, and per benchmark function the median of its repetitions by one measure,
// kept for the ratios to a baseline that each benchmark prints after its run.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    // The measure of a run; none: the run is not kept.
    using Measure = std::function<std::optional<double>(const Run &)>;

    // `singleRuns`: a benchmark without repetitions counts with its one run.
    explicit MedianReporter(Measure measure, bool singleRuns = false)
        : _measure(std::move(measure))
        , _singleRuns(singleRuns)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single
                = _singleRuns && run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            if (const std::optional<double> value = _measure(run))
                _medians[run.run_name.function_name] = *value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The kept median of `function`, or 0 when there is none.
    double median(const std::string &function) const
    {
        const auto it = _medians.find(function);
        return it == _medians.end() ? 0 : it->second;
    }

    static std::optional<double> realTime(const Run &run) { return run.GetAdjustedRealTime(); }

private:
    Measure _measure;
    bool _singleRuns;
    std::map<std::string, double> _medians;
};

// For BENCHMARK(...)->Apply(oneTimedRunNineTimes): a benchmark that sets its own iteration time,
// one iteration a repetition, nine repetitions, their aggregates alone, in milliseconds.
inline void oneTimedRunNineTimes(benchmark::internal::Benchmark *b)
{
    b->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
}

// Runs the benchmarks the command line names into `reporter`, the repetitions of all of them
// interleaved so that a busy spell of the machine falls on each. False, with the error printed,
// when a benchmark threw.
inline bool runInterleaved(int argc, char **argv, MedianReporter &reporter)
{
    std::vector<char *> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    return true;
}

} // namespace vx::bench
