// The floor of the terminal benchmark: libvterm alone taking in the bytes a terminal gets from
// `seq 1 N`, nothing painted. Where the bytes come from (--source):
//   memory      made in this process beforehand, as a pty delivers them (LF as CR LF);
//   pty         `/bin/sh -c COMMAND` on a pseudo-terminal, read as it writes, as a terminal must.
// How much of libvterm takes them (--layer):
//   none        nothing: the bytes are read and dropped, the cost of the pty alone;
//   state       the parser and the terminal state, no screen;
//   screen      with libvterm's screen attached (cells, pen, damage);
//   scrollback  the screen, also keeping the lines that scroll off in a ring of 10,000 lines.
// Prints one line: source, layer, bytes taken in, seconds spent taking them in, and the last
// line on the screen, which shows the last number when nothing was lost.

#include <vterm.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    size_t scrollbackLines = 10000;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: mouseactions_vtermfloor [--source memory|pty] [--layer none|state|screen|scrollback]\n"
                 "                               [--count N] [--command TEXT] [--scrollback LINES]\n"
                 "  --count N        the bytes of `seq 1 N` (default 2000000)\n"
                 "  --command TEXT   run TEXT instead of `seq 1 N` (pty and scrollback)\n");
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
        else if (arg == "--scrollback")
            options.scrollbackLines = std::strtoul(value, nullptr, 10);
        else
            usage();
    }
    if (options.count < 1 || options.scrollbackLines < 1
        || (options.source != "memory" && options.source != "pty")
        || (options.layer != "none" && options.layer != "state" && options.layer != "screen"
            && options.layer != "scrollback"))
        usage();
    if (options.command.empty())
        options.command = "seq 1 " + std::to_string(options.count);
    return options;
}

// Lines that scroll off the screen, copied into a fixed ring as a terminal's history keeps them.
struct Scrollback
{
    explicit Scrollback(size_t lines) : cells(lines * Columns), capacity(lines) {}

    static int pushLine(int columns, const VTermScreenCell *line, void *user)
    {
        auto *self = static_cast<Scrollback *>(user);
        const int kept = columns < Columns ? columns : Columns;
        std::memcpy(&self->cells[self->next * Columns], line, sizeof(VTermScreenCell) * kept);
        self->next = (self->next + 1) % self->capacity;
        ++self->pushed;
        return 1;
    }

    std::vector<VTermScreenCell> cells;
    size_t capacity;
    size_t next = 0;
    size_t pushed = 0;
};

struct Emulation
{
    Emulation(bool parse, bool withScreen, Scrollback *scrollback) : parse(parse)
    {
        vt = vterm_new(Rows, Columns);
        vterm_set_utf8(vt, 1);
        if (!withScreen) {
            vterm_state_reset(vterm_obtain_state(vt), 1);
            return;
        }
        screen = vterm_obtain_screen(vt);
        if (scrollback) {
            callbacks.sb_pushline = &Scrollback::pushLine;
            vterm_screen_set_callbacks(screen, &callbacks, scrollback);
        }
        vterm_screen_reset(screen, 1);
    }
    ~Emulation() { vterm_free(vt); }

    void take(const char *bytes, size_t length)
    {
        if (!parse)
            return;
        // vterm_input_write takes everything it is given; the loop only guards the contract.
        while (length > 0) {
            const size_t used = vterm_input_write(vt, bytes, length);
            if (used == 0)
                break;
            bytes += used;
            length -= used;
        }
    }

    VTerm *vt = nullptr;
    VTermScreen *screen = nullptr;
    VTermScreenCallbacks callbacks = {};
    bool parse = true;
};

std::string seqAsPtyDelivers(long count)
{
    std::string bytes;
    bytes.reserve(size_t(count) * 9);
    char number[32];
    for (long i = 1; i <= count; ++i) {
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
    // Only the scrollback layer pays for the ring's memory.
    Scrollback scrollback(options.layer == "scrollback" ? options.scrollbackLines : 1);
    Emulation emulation(options.layer != "none",
                        options.layer != "none" && options.layer != "state",
                        options.layer == "scrollback" ? &scrollback : nullptr);

    long long total = 0;
    std::chrono::steady_clock::time_point start;
    if (options.source == "memory") {
        const std::string bytes = seqAsPtyDelivers(options.count);
        start = std::chrono::steady_clock::now();
        // In read-sized pieces, as the bytes would arrive.
        for (size_t at = 0; at < bytes.size(); at += 4096) {
            const size_t length = bytes.size() - at < 4096 ? bytes.size() - at : 4096;
            emulation.take(bytes.data() + at, length);
        }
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
    if (emulation.screen) {
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(emulation.vt), &cursor);
        const int row = cursor.row > 0 ? cursor.row - 1 : 0;
        lastRowText.clear();
        VTermScreenCell cell;
        for (int column = 0; column < Columns; ++column) {
            const VTermPos position = {row, column};
            if (!vterm_screen_get_cell(emulation.screen, position, &cell) || cell.chars[0] == 0)
                break;
            lastRowText += char(cell.chars[0]);
        }
    }
    std::printf("source=%s layer=%s bytes=%lld seconds=%.6f last=%s scrolled=%zu\n",
                options.source.c_str(), options.layer.c_str(), total, seconds,
                lastRowText.c_str(), scrollback.pushed);
    return 0;
}
