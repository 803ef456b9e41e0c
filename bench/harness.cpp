#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

namespace Bench {

namespace {

struct Registered
{
    std::string name;
    std::function<Case()> make;
};

bool failed = false;

std::vector<Registered> &registry()
{
    static std::vector<Registered> cases;
    return cases;
}

struct Options
{
    int repetitions = 21;
    std::string filter;
    std::string out;
};

bool parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strncmp(arg, "--repetitions=", 14) == 0) {
            options.repetitions = std::atoi(arg + 14);
        } else if (std::strncmp(arg, "--filter=", 9) == 0) {
            options.filter = arg + 9;
        } else if (std::strncmp(arg, "--out=", 6) == 0) {
            options.out = arg + 6;
        } else {
            std::fprintf(stderr, "unknown argument %s\n"
                                 "usage: %s [--repetitions=N] [--filter=TEXT] [--out=FILE]\n",
                         arg, argv[0]);
            return false;
        }
    }
    if (options.repetitions < 3) {
        std::fprintf(stderr, "--repetitions must be at least 3\n");
        return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Enough operations that one sample lasts about the case's sample time: short samples are
// dominated by the clock and by the odd interruption.
long calibrate(const Sample &sample, double targetNanoseconds)
{
    long n = 1;
    for (;;) {
        const double elapsed = sample(n);
        if (elapsed >= targetNanoseconds || n >= (1L << 40))
            return n;
        const double factor = elapsed <= 0 ? 10 : std::clamp(targetNanoseconds / elapsed * 1.1, 1.5, 10.0);
        n = std::max(n + 1, long(double(n) * factor));
    }
}

std::string shown(double nanoseconds)
{
    char text[32];
    if (nanoseconds >= 1e6)
        std::snprintf(text, sizeof text, "%.3g ms", nanoseconds / 1e6);
    else if (nanoseconds >= 1e3)
        std::snprintf(text, sizeof text, "%.3g us", nanoseconds / 1e3);
    else
        std::snprintf(text, sizeof text, "%.3g ns", nanoseconds);
    return text;
}

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

struct Result
{
    std::string caseName;
    std::string label;
    Ratio ratio;
    double oursTime;
    double baselineTime;
    double median;
    double min;
    double max;
    std::vector<double> samples; // the per-repetition ratios
    // The per-repetition times the ratios were made of, so that a pooled report shows the times
    // of the same repetitions as its ratio.
    std::vector<double> oursSamples;
    std::vector<double> baselineSamples;
};

void writeList(std::ofstream &out, const char *name, const std::vector<double> &values)
{
    out << ", \"" << name << "\": [";
    for (size_t k = 0; k < values.size(); ++k)
        out << (k ? ", " : "") << values[k];
    out << "]";
}

void writeJson(const std::string &path, const std::vector<Result> &results, int repetitions)
{
    std::ofstream out(path);
    out << "{\"repetitions\": " << repetitions << ", \"ratios\": [\n";
    for (size_t i = 0; i < results.size(); ++i) {
        const Result &r = results[i];
        out << "  {\"case\": " << quoted(r.caseName) << ", \"label\": " << quoted(r.label)
            << ", \"ours\": " << quoted(r.ratio.ours) << ", \"baseline\": " << quoted(r.ratio.baseline)
            << ", \"meaning\": " << quoted(r.ratio.meaning) << ", \"goal\": " << r.ratio.goal
            << ", \"ours_ns\": " << r.oursTime << ", \"baseline_ns\": " << r.baselineTime
            << ", \"median\": " << r.median << ", \"min\": " << r.min << ", \"max\": " << r.max;
        writeList(out, "samples", r.samples);
        writeList(out, "ours_samples", r.oursSamples);
        writeList(out, "baseline_samples", r.baselineSamples);
        out << "}" << (i + 1 < results.size() ? ",\n" : "\n");
    }
    out << "]}\n";
}

} // namespace

Sample timedLoop(std::function<void(long n)> body)
{
    return [body = std::move(body)](long n) {
        const auto start = std::chrono::steady_clock::now();
        body(n);
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count());
    };
}

void fail(const std::string &message)
{
    std::fprintf(stderr, "error: %s\n", message.c_str());
    failed = true;
}

void registerCase(const std::string &name, std::function<Case()> make)
{
    registry().push_back({name, std::move(make)});
}

int runRegistered(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return 2;

    std::vector<Result> results;
    // Repetitions are rounds over all cases: a slow spell of the machine that lasts a few seconds
    // then spoils a few repetitions of every case, which the medians set aside, rather than all
    // repetitions of one case.
    struct Running
    {
        const Registered *registered;
        Case c;
        std::vector<long> n;
        std::vector<std::vector<double>> perOperation;
    };
    std::vector<Running> running;
    for (const Registered &registered : registry()) {
        if (registered.name.find(options.filter) == std::string::npos)
            continue;
        Running r{&registered, registered.make(), {}, {}};
        for (auto &variant : r.c.variants)
            r.n.push_back(calibrate(variant.second, r.c.sampleMilliseconds * 1e6));
        r.perOperation.resize(r.c.variants.size());
        running.push_back(std::move(r));
    }
    // One untimed round first: caches, branch history and lazily loaded code settle.
    for (Running &r : running)
        for (size_t v = 0; v < r.c.variants.size(); ++v)
            r.c.variants[v].second(r.n[v]);
    for (int rep = 0; rep < options.repetitions; ++rep) {
        for (Running &r : running) {
            const size_t count = r.c.variants.size();
            for (size_t k = 0; k < count; ++k) {
                const size_t v = (size_t(rep) + k) % count;
                r.perOperation[v].push_back(r.c.variants[v].second(r.n[v]) / double(r.n[v]));
            }
        }
    }

    for (Running &r : running) {
        const Registered &registered = *r.registered;
        const Case &c = r.c;
        const std::vector<std::vector<double>> &perOperation = r.perOperation;
        const size_t count = c.variants.size();
        std::map<std::string, size_t> index;
        for (size_t v = 0; v < count; ++v)
            index[c.variants[v].first] = v;

        std::printf("%s%s%s\n", registered.name.c_str(), c.label.empty() ? "" : "  (",
                    c.label.empty() ? "" : (c.label + ")").c_str());
        for (size_t v = 0; v < count; ++v)
            std::printf("  %-28s %10s per operation (median of %d)\n", c.variants[v].first.c_str(),
                        shown(median(perOperation[v])).c_str(), options.repetitions);
        for (const Ratio &ratio : c.ratios) {
            const auto ours = index.find(ratio.ours);
            const auto baseline = index.find(ratio.baseline);
            if (ours == index.end() || baseline == index.end()) {
                std::printf("  %s / %s: not measured\n", ratio.ours.c_str(), ratio.baseline.c_str());
                continue;
            }
            std::vector<double> ratios;
            for (int rep = 0; rep < options.repetitions; ++rep)
                ratios.push_back(perOperation[ours->second][size_t(rep)]
                                 / perOperation[baseline->second][size_t(rep)]);
            const Result result{registered.name,
                                c.label,
                                ratio,
                                median(perOperation[ours->second]),
                                median(perOperation[baseline->second]),
                                median(ratios),
                                *std::min_element(ratios.begin(), ratios.end()),
                                *std::max_element(ratios.begin(), ratios.end()),
                                ratios,
                                perOperation[ours->second],
                                perOperation[baseline->second]};
            std::printf("  %s / %s = %.3f (%.3f..%.3f)%s\n", ratio.ours.c_str(), ratio.baseline.c_str(),
                        result.median, result.min, result.max,
                        ratio.goal > 0 ? (result.median <= ratio.goal ? "  goal met" : "  goal MISSED") : "");
            results.push_back(result);
        }
        std::fflush(stdout);
    }
    if (!options.out.empty())
        writeJson(options.out, results, options.repetitions);
    return failed ? 1 : 0;
}

} // namespace Bench
