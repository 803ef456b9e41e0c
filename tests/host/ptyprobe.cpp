// A program for the host's tests to run on the terminal. Usage: ptyprobe OUT [mode...]
// It puts its terminal in raw mode, turns on the modes named (mouse: reports 1000 with SGR
// encoding 1006; paste: bracketed paste 2004; title: sets the window title; bell: rings the bell
// for every BEL it receives), prints known
// lines and "ready>", and then appends every byte it receives to OUT as hex. Its window size
// goes to OUT.size at the start and on every SIGWINCH, one "ROWSxCOLUMNS" line each; with
// the mode fds it writes its open descriptors above 2 to OUT.fds, and TERM to OUT.term. At the
// start it also writes its arguments after OUT to OUT.argv, one hex line each, its working
// folder to OUT.cwd, and the variables that describe a terminal to OUT.env, "NAME=value" or
// "NAME unset" a line. ptyprobe OUT hangup touches no terminal: it writes its pid to OUT.pid
// and waits, and a SIGHUP makes it write "hup" to OUT.hup and end. ptyprobe OUT nohup ignores
// SIGHUP, as under nohup, and writes "alive" to OUT.alive for each SIGUSR1. ptyprobe OUT
// parent ignores SIGHUP, writes its pid to OUT.parent and starts a hangup probe in a process
// group of its own.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t resized = 0;
std::string hangUpFile;
std::string aliveFile;

void note(const std::string &path, const char *text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, text, std::strlen(text));
        ::close(fd);
    }
}

void onHangUp(int)
{
    note(hangUpFile, "hup\n");
    ::_exit(0);
}

void onUser(int)
{
    note(aliveFile, "alive\n");
}

void onWinch(int)
{
    resized = 1;
}

void writeAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

void appendFile(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    writeAll(fd, text);
    ::close(fd);
}

void reportSize(const std::string &out)
{
    winsize size = {};
    if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0)
        appendFile(out + ".size", std::to_string(size.ws_row) + "x" + std::to_string(size.ws_col) + "\n");
}

void reportDescriptors(const std::string &out)
{
    std::string list;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    const int own = ::dirfd(dir);
    while (dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != own)
            list += std::to_string(fd) + "\n";
    }
    ::closedir(dir);
    appendFile(out + ".fds", list.empty() ? "none\n" : list);
    const char *term = std::getenv("TERM");
    appendFile(out + ".term", std::string(term ? term : "") + "\n");
}

void reportStart(const std::string &out, int argc, char **argv)
{
    static const char digits[] = "0123456789abcdef";
    std::string lines;
    for (int i = 2; i < argc; ++i) {
        for (const char *c = argv[i]; *c; ++c) {
            lines += digits[(unsigned char)*c >> 4];
            lines += digits[(unsigned char)*c & 15];
        }
        lines += "\n";
    }
    appendFile(out + ".argv", lines);
    char folder[4096];
    appendFile(out + ".cwd", std::string(::getcwd(folder, sizeof folder) ? folder : "?") + "\n");
    std::string variables;
    for (const char *name : {"TERM", "COLUMNS", "LINES", "TERMCAP", "WINDOWID"}) {
        const char *value = std::getenv(name);
        variables += value ? std::string(name) + "=" + value + "\n" : std::string(name) + " unset\n";
    }
    appendFile(out + ".env", variables);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ptyprobe OUT [mouse] [paste] [title] [bell] [fds]\n"
                             "       ptyprobe OUT hangup|nohup|parent\n");
        return 2;
    }
    const std::string out = argv[1];
    const char *job = argc == 3 ? argv[2] : "";
    const bool parent = std::strcmp(job, "parent") == 0;
    if (parent) {
        ::signal(SIGHUP, SIG_IGN);
        appendFile(out + ".parent", std::to_string(::getpid()) + "\n");
        if (::fork() != 0) {
            for (;;)
                ::pause();
        }
        ::setpgid(0, 0);
    }
    const bool nohup = std::strcmp(job, "nohup") == 0;
    if (parent || nohup || std::strcmp(job, "hangup") == 0) {
        hangUpFile = out + ".hup";
        aliveFile = out + ".alive";
        struct sigaction action = {};
        action.sa_handler = nohup ? SIG_IGN : onHangUp;
        ::sigaction(SIGHUP, &action, nullptr);
        action.sa_handler = onUser;
        ::sigaction(SIGUSR1, &action, nullptr);
        appendFile(out + ".pid", std::to_string(::getpid()) + "\n");
        for (;;)
            ::pause();
    }
    bool mouse = false, paste = false, title = false, bell = false, fds = false;
    for (int i = 2; i < argc; ++i) {
        mouse = mouse || std::strcmp(argv[i], "mouse") == 0;
        paste = paste || std::strcmp(argv[i], "paste") == 0;
        title = title || std::strcmp(argv[i], "title") == 0;
        bell = bell || std::strcmp(argv[i], "bell") == 0;
        fds = fds || std::strcmp(argv[i], "fds") == 0;
    }
    if (fds)
        reportDescriptors(out);
    reportStart(out, argc, argv);

    struct sigaction action = {};
    action.sa_handler = onWinch;
    ::sigaction(SIGWINCH, &action, nullptr); // no SA_RESTART: read returns EINTR
    termios mode = {};
    ::tcgetattr(STDIN_FILENO, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    reportSize(out);

    std::string start;
    if (mouse)
        start += "\x1b[?1000h\x1b[?1006h";
    if (paste)
        start += "\x1b[?2004h";
    if (title)
        start += "\x1b]0;probe\x07title\x1b\\";
    start += "total 12\r\n"
             "drwxr-xr-x 2 user user 4096 Mar  3 09:12 alpha\r\n"
             "drwxr-xr-x 4 user user 4096 Mar  5 17:40 beta_release\r\n"
             "-rw-r--r-- 1 user user  221 Mar  6 08:02 notes.txt\r\n"
             "ready> ";
    writeAll(STDOUT_FILENO, start);

    char buffer[4096];
    static const char digits[] = "0123456789abcdef";
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (resized) {
            resized = 0;
            reportSize(out);
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0;
        std::string hex;
        for (ssize_t i = 0; i < got; ++i) {
            hex += digits[(unsigned char)buffer[i] >> 4];
            hex += digits[(unsigned char)buffer[i] & 15];
        }
        appendFile(out, hex);
        if (bell && std::memchr(buffer, '\a', size_t(got)))
            writeAll(STDOUT_FILENO, "\a");
    }
}
