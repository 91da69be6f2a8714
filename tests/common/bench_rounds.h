// Times a piece of work in gtest-based benchmarks: repeats it until enough
// time has passed for a steady figure and returns milliseconds per round.
#pragma once

#include <chrono>

namespace vqtest
{

template <typename Work> double MillisecondsPerRound(Work &&work, double min_seconds = 0.25)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long rounds = 0;
    std::chrono::duration<double> elapsed{};
    do {
        if (!work()) return -1.0;
        ++rounds;
        elapsed = Clock::now() - start;
    } while (elapsed.count() < min_seconds);
    return elapsed.count() * 1000.0 / static_cast<double>(rounds);
}

} // namespace vqtest
