#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// A small interleaving harness. Every repetition runs every variant of a case once, in an order
// that rotates from one repetition to the next, so that the machine's drift lands on all variants
// alike; each ratio is the median of the per-repetition ratios, reported with its min and max.
namespace Bench {

// Makes the compiler assume value is read and changed here, so that neither its computation nor
// the code that uses it can be folded away.
template<typename T>
inline void keep(T &value)
{
    if constexpr (std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(void *)) {
#if defined(__clang__)
        asm volatile("" : "+r,m"(value) : : "memory");
#else
        asm volatile("" : "+m,r"(value) : : "memory");
#endif
    } else
        asm volatile("" : "+m"(value) : : "memory");
}

// Runs n operations and returns the nanoseconds that count. A variant that must leave work out
// of the clock (deleting a dialog, unloading a library) times itself; timedLoop times it all.
using Sample = std::function<double(long n)>;
Sample timedLoop(std::function<void(long n)> body);

struct Ratio
{
    std::string ours;
    std::string baseline;
    std::string meaning;
    double goal = 0; // 0: no goal, the ratio is shown for what it tells
};

struct Case
{
    std::string label; // shown beside the name, e.g. "best case"
    double sampleMilliseconds = 10;
    std::vector<std::pair<std::string, Sample>> variants;
    std::vector<Ratio> ratios;
};

// Reports a wrong result: the run goes on, but ends with a failing exit code.
void fail(const std::string &message);

// The case is made only when it runs (after QApplication exists, and only if the filter keeps it).
void registerCase(const std::string &name, std::function<Case()> make);

// Options: --repetitions=N (default 21), --filter=TEXT (cases whose name contains it),
// --out=FILE (the results as JSON, for bench/report.py). Returns the process's exit code.
int runRegistered(int argc, char **argv);

} // namespace Bench
