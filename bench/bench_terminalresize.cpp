// A resize to another width with a full scrollback (10,000 lines of 160 characters the terminal
// wrapped on an 80-column screen) and back: two re-wraps of every line, against copying every
// cell of the same lines once each way, the memory any re-wrap must move.

#include "harness.h"
#include "terminal/terminalcore.h"

#include <vector>

namespace {

constexpr int Rows = 24;

TerminalCore &filled()
{
    static TerminalCore core(Rows, 80);
    static bool written = false;
    if (!written) {
        std::string line(160, 'x');
        for (int i = 0; i < 160; i += 10)
            line[size_t(i)] = char('0' + i / 10 % 10);
        line += "\r\n";
        std::string stream;
        for (int i = 0; i < TerminalGrid::ScrollbackLimit / 2 + Rows; ++i)
            stream += line;
        core.feed(stream.data(), stream.size());
        if (core.grid().scrollbackLines() != TerminalGrid::ScrollbackLimit)
            Bench::fail("terminal/rewrap: the scrollback is not full");
        written = true;
    }
    return core;
}

void rewrap(long n)
{
    TerminalCore &core = filled();
    for (long i = 0; i < n; ++i) {
        core.resize(Rows, 120);
        core.resize(Rows, 80);
    }
    if (core.grid().scrollbackLines() != TerminalGrid::ScrollbackLimit)
        Bench::fail("terminal/rewrap: the re-wraps lost lines");
}

void copyCells(long n)
{
    const TerminalGrid &grid = filled().grid();
    std::vector<TerminalCell> copy;
    for (long i = 0; i < n; ++i) {
        for (int pass = 0; pass < 2; ++pass) {
            copy.clear();
            for (int line = -grid.scrollbackLines(); line < grid.rows(); ++line) {
                const TerminalGrid::Row *row = grid.line(line);
                copy.insert(copy.end(), row->cells.begin(), row->cells.begin() + row->used);
            }
            Bench::keep(copy);
        }
    }
}

const bool registered = [] {
    Bench::registerCase("terminal/rewrap", [] {
        Bench::Case c;
        c.sampleMilliseconds = 50;
        c.variants = {{"rewrap", Bench::timedLoop(rewrap)},
                      {"copy", Bench::timedLoop(copyCells)}};
        c.ratios = {{"rewrap", "copy", "two re-wraps of a full scrollback / its cells copied twice",
                     0}};
        return c;
    });
    return true;
}();

} // namespace
