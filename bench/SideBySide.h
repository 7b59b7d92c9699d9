#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Two ways of doing the same work, timed in alternating rounds so that a busy neighbour on the machine
// slows both alike, and compared by the median of the rounds' ratios rather than by totals, which one
// slow round would spoil.
namespace bench {

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct SideBySide {
    std::vector<double> ours;    // seconds of each round
    std::vector<double> theirs;  // seconds of each round
    std::vector<double> ratios;  // ours / theirs of each round

    double medianOurs() const { return median(ours); }
    double medianTheirs() const { return median(theirs); }
    double medianRatio() const { return median(ratios); }
};

// Runs both sides once per round, the side that goes first changing every round.
inline SideBySide interleave(int rounds, const std::function<void()>& ours,
                             const std::function<void()>& theirs) {
    SideBySide result;
    for (int round = 0; round < rounds; ++round) {
        double a = 0;
        double b = 0;
        if (round % 2 == 0) {
            a = secondsOf(ours);
            b = secondsOf(theirs);
        } else {
            b = secondsOf(theirs);
            a = secondsOf(ours);
        }
        result.ours.push_back(a);
        result.theirs.push_back(b);
        result.ratios.push_back(b > 0 ? a / b : 0);
    }
    return result;
}

}  // namespace bench
