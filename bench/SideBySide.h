#pragma once

// Times a piece of the project and its limit (the least work that gives the
// same result) in alternation within one run, so that both see the same load
// on a shared machine. Reports the medians of both and their ratio as
// counters; the benchmark's own time is the project's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace Bench {

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Project, class Limit>
void sideBySide(benchmark::State& state, Project project, Limit limit) {
    using Clock = std::chrono::steady_clock;
    const auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    std::vector<double> projectTimes, limitTimes;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        project();
        const auto t1 = Clock::now();
        limit();
        const auto t2 = Clock::now();
        projectTimes.push_back(micros(t1 - t0));
        limitTimes.push_back(micros(t2 - t1));
        state.SetIterationTime(micros(t1 - t0) / 1e6);
    }
    const double p = median(projectTimes), l = median(limitTimes);
    state.counters["project_us"] = p;
    state.counters["limit_us"] = l;
    state.counters["ratio"] = l > 0 ? p / l : 0;
}

}  // namespace Bench
