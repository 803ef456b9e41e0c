// The floor of the terminal benchmark: our own terminal core taking in the bytes a terminal gets
// from `seq 1 N` or from a file, nothing painted. Where the bytes come from (--source):
//   memory      made or read in this process beforehand, as a pty delivers them (LF as CR LF);
//   pty         `/bin/sh -c COMMAND` on a pseudo-terminal, read as it writes, as a terminal must.
// How much of the core takes them (--layer):
//   none        nothing: the bytes are read and dropped, the cost of the pty alone;
//   parser      the parser with a handler that does nothing: what any parser must do;
//   state, screen, scrollback
//               the whole core: parser, state machine and grid with its scrollback (one layer
//               here, the names kept for the benchmark's table).
// Prints one line: source, layer, bytes taken in, seconds spent taking them in, and the last
// line on the screen, which shows the last number when nothing was lost.

#include "terminal/terminalcore.h"
#include "terminal/vtparser.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 24;
constexpr int Columns = 80;

struct Options
{
    std::string source = "pty";
    std::string layer = "screen";
    long count = 2000000;
    std::string command;
    std::string file;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: mouseactions_parserfloor [--source memory|pty]\n"
                 "                                [--layer none|parser|state|screen|scrollback]\n"
                 "                                [--count N | --file PATH] [--command TEXT]\n"
                 "  --count N        the bytes of `seq 1 N` (default 2000000)\n"
                 "  --file PATH      the bytes of this file instead (memory), `cat PATH` (pty)\n"
                 "  --command TEXT   run TEXT instead of `seq 1 N` (pty)\n");
    std::exit(2);
}

Options parse(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            usage();
        const char *value = argv[++i];
        if (arg == "--source")
            options.source = value;
        else if (arg == "--layer")
            options.layer = value;
        else if (arg == "--count")
            options.count = std::strtol(value, nullptr, 10);
        else if (arg == "--command")
            options.command = value;
        else if (arg == "--file")
            options.file = value;
        else if (arg != "--scrollback") // the core's scrollback has its own fixed size
            usage();
    }
    if (options.count < 1 || (options.source != "memory" && options.source != "pty")
        || (options.layer != "none" && options.layer != "parser" && options.layer != "state"
            && options.layer != "screen" && options.layer != "scrollback"))
        usage();
    if (options.command.empty() && !options.file.empty())
        options.command = "cat '" + options.file + "'";
    if (options.command.empty())
        options.command = "seq 1 " + std::to_string(options.count);
    return options;
}

class NoHandler final : public VtHandler
{
public:
    void print(const char32_t *, std::size_t) override {}
    void execute(unsigned char) override {}
    void csi(const VtParams &, const VtIntermediates &, char) override {}
    void esc(const VtIntermediates &, char) override {}
    void osc(std::string_view, bool) override {}
    void dcs(const VtParams &, const VtIntermediates &, char, std::string_view) override {}
    void cursorAddress(int, int) override {}
};

struct Emulation
{
    explicit Emulation(const std::string &layer)
    {
        if (layer == "parser")
            parser = std::make_unique<VtParser>(handler);
        else if (layer != "none")
            core = std::make_unique<TerminalCore>(Rows, Columns);
    }

    void take(const char *bytes, size_t length)
    {
        if (parser)
            parser->feed(bytes, length);
        else if (core)
            core->feed(bytes, length);
    }

    NoHandler handler;
    std::unique_ptr<VtParser> parser;
    std::unique_ptr<TerminalCore> core;
};

std::string bytesOf(const Options &options)
{
    if (!options.file.empty()) {
        std::ifstream in(options.file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string delivered;
        delivered.reserve(bytes.size() + bytes.size() / 16);
        for (const char c : bytes) {
            if (c == '\n')
                delivered += '\r';
            delivered += c;
        }
        return delivered;
    }
    std::string bytes;
    bytes.reserve(size_t(options.count) * 9);
    char number[32];
    for (long i = 1; i <= options.count; ++i) {
        const int length = std::snprintf(number, sizeof number, "%ld\r\n", i);
        bytes.append(number, size_t(length));
    }
    return bytes;
}

// Reads the child's output until the slave side is closed; returns the bytes taken in, or -1.
long long runOnPty(const Options &options, Emulation &emulation)
{
    winsize size = {};
    size.ws_row = Rows;
    size.ws_col = Columns;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return -1;
    }
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl("/bin/sh", "sh", "-c", options.command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    long long total = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t got = read(master, buffer.data(), buffer.size());
        if (got > 0) {
            emulation.take(buffer.data(), size_t(got));
            total += got;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break; // EIO once the child side is closed
        }
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the command failed: %s\n", options.command.c_str());
        return -1;
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    Emulation emulation(options.layer);
    long long total = 0;
    std::chrono::steady_clock::time_point start;
    if (options.source == "memory") {
        const std::string bytes = bytesOf(options);
        start = std::chrono::steady_clock::now();
        // In read-sized pieces, as the bytes would arrive.
        for (size_t at = 0; at < bytes.size(); at += 4096)
            emulation.take(bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
        total = static_cast<long long>(bytes.size());
    } else {
        start = std::chrono::steady_clock::now();
        total = runOnPty(options, emulation);
        if (total < 0)
            return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string lastRowText = "-";
    size_t scrolled = 0;
    if (emulation.core) {
        const TerminalGrid &grid = emulation.core->grid();
        const int row = std::max(0, emulation.core->cursorRow() - 1);
        const TerminalGrid::Row &line = grid.row(row);
        lastRowText.clear();
        for (int column = 0; column < line.used && line.cells[size_t(column)].ch > 0
                             && line.cells[size_t(column)].ch < 0x80;
             ++column)
            lastRowText += char(line.cells[size_t(column)].ch);
        scrolled = size_t(grid.linesScrolledOff());
    }
    std::printf("source=%s layer=%s bytes=%lld seconds=%.6f last=%s scrolled=%zu\n",
                options.source.c_str(), options.layer.c_str(), total, seconds,
                lastRowText.c_str(), scrolled);
    return 0;
}
