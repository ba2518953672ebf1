#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vx::bench {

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

} // namespace vx::bench
