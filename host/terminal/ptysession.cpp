#include "ptysession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr qsizetype ChunkSize = 64 * 1024;
// A flood must not starve painting and input: one turn of the event loop takes at most this
// much output, and the next turn the rest.
constexpr qsizetype BytesPerTurn = 1024 * 1024;
constexpr int MillisecondsPerTurn = 12;
// Output read but not yet taken; past this the reader waits, and so does the program.
constexpr qsizetype ReaderLimit = 4 * 1024 * 1024;
constexpr int GatherMilliseconds = 1;

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The environment of the child, prepared before fork: the child may only make async-signal-safe
// calls, and setenv is none.
std::vector<QByteArray> childEnvironment()
{
    std::vector<QByteArray> entries;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        if (text.startsWith("TERM=") || text.startsWith("COLUMNS=") || text.startsWith("LINES=")
            || text.startsWith("COLORTERM="))
            continue;
        entries.push_back(text);
    }
    entries.push_back("TERM=xterm-256color");
    entries.push_back("COLORTERM=truecolor");
    return entries;
}

void setWindowSize(int fd, int rows, int columns)
{
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(qBound(1, rows, 0xffff));
    size.ws_col = static_cast<unsigned short>(qBound(1, columns, 0xffff));
    ::ioctl(fd, TIOCSWINSZ, &size);
}

[[noreturn]] void runChild(int slave, const char *path, char *const *argv, char *const *envp)
{
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    // The child gets no descriptor of ours: not the master, not the X connection.
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
    {
        const long last = ::sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < (last > 0 ? last : 1024); ++fd)
            ::close(int(fd));
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN,
                       SIGTTOU, SIGALRM, SIGUSR1, SIGUSR2})
        ::signal(signal, SIG_DFL);
    ::execve(path, argv, envp);
    ::_exit(127);
}

// The strings as execve takes them, ending in a null; built before the fork, since the child
// may not allocate.
std::vector<char *> nullTerminated(std::vector<QByteArray> &strings)
{
    std::vector<char *> pointers;
    pointers.reserve(strings.size() + 1);
    for (QByteArray &string : strings)
        pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// Reads the pty as fast as the program writes, into a buffer the session takes from. It wakes
// the session's thread through an eventfd only when the buffer stops being empty.
// While output streams the reader empties the pty with reads alone and hands on each batch with
// one lock; it waits in poll() only once a read found the pty empty.
class PtySession::Reader
{
public:
    Reader(int master) : master(master)
    {
        wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        stop = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        thread = std::thread([this] { run(); });
    }
    ~Reader()
    {
        finish(false);
        ::close(wake);
        ::close(stop);
    }
    int wakeFd() const { return wake; }

    // Swaps out what was read. ended: the pty hung up, nothing more will come.
    void take(QByteArray *into, bool *ended)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            into->swap(buffer);
            buffer.clear();
            *ended = hungUp;
        }
        space.notify_one();
    }
    void acknowledge()
    {
        eventfd_t count;
        ::eventfd_read(wake, &count);
    }
    // Ends the thread; with drain, it first reads what the pty still holds.
    void finish(bool drain)
    {
        if (!thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            draining = drain;
            stopping = true;
        }
        space.notify_one();
        ::eventfd_write(stop, 1);
        thread.join();
    }

private:
    enum class Drained { Full, Empty, HungUp };

    void run()
    {
        std::vector<char> chunk(static_cast<size_t>(ChunkSize));
        for (;;) {
            if (stopping && !draining)
                return;
            size_t filled = 0;
            const Drained state = drain(chunk, &filled);
            if (filled > 0 && !publish(chunk.data(), filled))
                return;
            if (state == Drained::HungUp) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    hungUp = true;
                }
                ::eventfd_write(wake, 1);
                return;
            }
            if (state == Drained::Full)
                continue;
            if (stopping)
                return; // drained
            pollfd fds[2] = {{master, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
        }
    }

    // Reads until the pty is empty or the chunk is full.
    Drained drain(std::vector<char> &chunk, size_t *filled)
    {
        while (*filled < chunk.size()) {
            const ssize_t got = ::read(master, chunk.data() + *filled, chunk.size() - *filled);
            if (got > 0) {
                *filled += size_t(got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return Drained::Empty;
            return Drained::HungUp; // EOF or EIO: every slave descriptor is closed
        }
        return Drained::Full;
    }

    // Appends to the buffer; past the limit it waits for the session to take some. False when
    // the session stops the reader meanwhile.
    bool publish(const char *bytes, size_t size)
    {
        bool wasEmpty;
        {
            std::unique_lock<std::mutex> guard(lock);
            wasEmpty = buffer.isEmpty();
            buffer.append(bytes, qsizetype(size));
            if (buffer.size() >= ReaderLimit) {
                if (wasEmpty)
                    ::eventfd_write(wake, 1);
                wasEmpty = false;
                space.wait(guard, [this] { return buffer.size() < ReaderLimit || stopping; });
                if (stopping && !draining)
                    return false;
            }
        }
        if (wasEmpty)
            ::eventfd_write(wake, 1);
        return true;
    }

    int master;
    int wake = -1;
    int stop = -1;
    std::mutex lock;
    std::condition_variable space;
    QByteArray buffer;
    bool hungUp = false;
    std::atomic<bool> stopping{false};
    std::atomic<bool> draining{false};
    std::thread thread;
};

PtySession::PtySession(QObject *parent) : QObject(parent) {}

PtySession::~PtySession()
{
    closeMaster();
    if (childPid > 0 && !exited) {
        // Closing the master hung the terminal up; a program that ignores that is killed.
        ::kill(pid_t(childPid), SIGHUP);
        int status = 0;
        if (::waitpid(pid_t(childPid), &status, WNOHANG) == 0) {
            ::kill(pid_t(childPid), SIGKILL);
            ::waitpid(pid_t(childPid), &status, 0);
        }
    }
    if (pidFd >= 0)
        ::close(pidFd);
}

bool PtySession::start(const QString &command, int rows, int columns)
{
    if (master >= 0 || childPid > 0) {
        error = QStringLiteral("the session already runs a program");
        return false;
    }
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError("posix_openpt");
        return false;
    }
    char name[128];
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || ::ptsname_r(fd, name, sizeof name) != 0) {
        error = systemError("pty");
        ::close(fd);
        return false;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = systemError("open pty");
        ::close(fd);
        return false;
    }
    setWindowSize(fd, rows, columns);

    QByteArray shell = qgetenv("SHELL");
    if (!shell.startsWith('/') || ::access(shell.constData(), X_OK) != 0)
        shell = "/bin/sh";
    const QByteArray program = command.isEmpty() ? shell : QByteArray("/bin/sh");
    const QByteArray zeroth = command.isEmpty() ? program.mid(program.lastIndexOf('/') + 1)
                                                : QByteArray("sh");
    std::vector<QByteArray> arguments = {zeroth};
    if (!command.isEmpty()) {
        arguments.push_back("-c");
        arguments.push_back(command.toLocal8Bit());
    }
    std::vector<char *> argv = nullTerminated(arguments);
    std::vector<QByteArray> environment = childEnvironment();
    std::vector<char *> envp = nullTerminated(environment);

    const pid_t pid = ::fork();
    if (pid < 0) {
        error = systemError("fork");
        ::close(slave);
        ::close(fd);
        return false;
    }
    if (pid == 0)
        runChild(slave, program.constData(), argv.data(), envp.data());

    ::close(slave);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    master = fd;
    childPid = pid;
    exited = false;

    reader = std::make_unique<Reader>(master);
    readNotifier = new QSocketNotifier(reader->wakeFd(), QSocketNotifier::Read, this);
    // Output is taken a millisecond after it starts to come, so a stream arrives in a few
    // large pieces instead of one wake-up for every write of the program.
    deliverSoon = new QTimer(this);
    deliverSoon->setSingleShot(true);
    deliverSoon->setTimerType(Qt::PreciseTimer);
    deliverSoon->setInterval(GatherMilliseconds);
    connect(deliverSoon, &QTimer::timeout, this,
            [this] { deliver(BytesPerTurn, MillisecondsPerTurn); });
    connect(readNotifier, &QSocketNotifier::activated, this, [this] {
        reader->acknowledge();
        if (!deliverSoon->isActive())
            deliverSoon->start();
    });
    writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &PtySession::flushWrites);

    // The child's end is seen without a SIGCHLD handler: through a process fd where the kernel
    // has them, else by polling waitpid. A pty hang-up alone is no end, since a background job
    // may hold the terminal open after the shell exited.
#ifdef SYS_pidfd_open
    pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0)
        ::fcntl(pidFd, F_SETFD, FD_CLOEXEC);
#endif
    if (pidFd >= 0) {
        exitNotifier = new QSocketNotifier(pidFd, QSocketNotifier::Read, this);
        connect(exitNotifier, &QSocketNotifier::activated, this, &PtySession::checkChild);
    } else {
        exitPoll = new QTimer(this);
        exitPoll->setInterval(100);
        connect(exitPoll, &QTimer::timeout, this, &PtySession::checkChild);
        exitPoll->start();
    }
    return true;
}

// Hands out what the reader has, at most about byteBudget bytes or millisecondBudget at a turn
// of the event loop; the rest waits for the next turn.
void PtySession::deliver(qsizetype byteBudget, int millisecondBudget)
{
    if (!reader)
        return;
    QElapsedTimer clock;
    clock.start();
    qsizetype total = 0;
    bool ended = false;
    for (;;) {
        if (taken.isEmpty())
            reader->take(&taken, &ended);
        if (taken.isEmpty())
            break;
        qsizetype at = 0;
        while (at < taken.size() && total < byteBudget && clock.elapsed() < millisecondBudget) {
            const qsizetype size = qMin(ChunkSize, taken.size() - at);
            emit received(taken.constData() + at, size);
            at += size;
            total += size;
            if (!reader)
                return; // the receiver ended the session
        }
        taken.remove(0, at);
        if (total >= byteBudget || clock.elapsed() >= millisecondBudget)
            break;
    }
    if (total > 0)
        emit receivedAll();
    if (!taken.isEmpty() && readNotifier)
        QTimer::singleShot(0, this, [this] { deliver(BytesPerTurn, MillisecondsPerTurn); });
}

void PtySession::write(const QByteArray &bytes)
{
    write(bytes.constData(), bytes.size());
}

void PtySession::write(const char *bytes, qsizetype size)
{
    if (master < 0 || size <= 0)
        return;
    pending.append(bytes, size);
    flushWrites();
}

void PtySession::flushWrites()
{
    while (master >= 0 && !pending.isEmpty()) {
        const ssize_t done = ::write(master, pending.constData(), size_t(pending.size()));
        if (done > 0) {
            pending.remove(0, qsizetype(done));
            continue;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        pending.clear();
    }
    if (writeNotifier)
        writeNotifier->setEnabled(master >= 0 && !pending.isEmpty());
}

void PtySession::resize(int rows, int columns)
{
    if (master >= 0)
        setWindowSize(master, rows, columns);
}

void PtySession::checkChild()
{
    if (childPid <= 0 || exited)
        return;
    int status = 0;
    const pid_t done = ::waitpid(pid_t(childPid), &status, WNOHANG);
    if (done == 0)
        return;
    exited = true;
    if (exitNotifier)
        exitNotifier->setEnabled(false);
    if (exitPoll)
        exitPoll->stop();
    // What the program wrote before it ended is still shown: the reader takes what the pty
    // holds, and all of it is handed out now.
    if (reader) {
        reader->finish(true);
        deliver(std::numeric_limits<qsizetype>::max(), std::numeric_limits<int>::max());
    }
    closeMaster();
    if (done < 0)
        emit finished(-1, true);
    else if (WIFSIGNALED(status))
        emit finished(WTERMSIG(status), true);
    else
        emit finished(WEXITSTATUS(status), false);
}

void PtySession::closeMaster()
{
    delete readNotifier;
    readNotifier = nullptr;
    delete deliverSoon;
    deliverSoon = nullptr;
    reader.reset();
    taken.clear();
    delete writeNotifier;
    writeNotifier = nullptr;
    pending.clear();
    if (master >= 0) {
        ::close(master);
        master = -1;
    }
}
