#include "ptysession.h"

#include "ptychild.h"
#include "ptyhangup.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Room for more than one read of a pty returns (its line discipline holds 4 KiB, refilled
// while the read copies).
constexpr qsizetype ChunkSize = 128 * 1024;
// A flood must not starve painting and input: one turn of the event loop takes at most this
// much output, and the next turn the rest.
constexpr qsizetype BytesPerTurn = 1024 * 1024;
constexpr int MillisecondsPerTurn = 12;
// How long a hung-up program has to end before what is left of its group is killed.
constexpr int HangUpGraceMilliseconds = 300;

void setWindowSize(int fd, int rows, int columns)
{
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(qBound(1, rows, 0xffff));
    size.ws_col = static_cast<unsigned short>(qBound(1, columns, 0xffff));
    ::ioctl(fd, TIOCSWINSZ, &size);
}

enum class Read { Some, Empty, HungUp };

// One non-blocking read of pty into [into, into + capacity); *got is what it read.
Read readOnce(int pty, char *into, size_t capacity, size_t *got)
{
    for (;;) {
        const ssize_t done = ::read(pty, into, capacity);
        if (done > 0) {
            *got = size_t(done);
            return Read::Some;
        }
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Read::Empty;
        return Read::HungUp; // EOF or EIO: every slave descriptor is closed
    }
}

} // namespace

PtySession::PtySession(QObject *parent) : QObject(parent) {}

PtySession::~PtySession()
{
    hangUp();
}

bool PtySession::start(const QString &command, int rows, int columns)
{
    return start(command.isEmpty() ? PtyProgram::userShell()
                                   : PtyProgram::shellCommand(command.toLocal8Bit()),
                 rows, columns);
}

bool PtySession::start(const PtyProgram &program, int rows, int columns)
{
    if (master.isOpen() || childPid > 0) {
        error = QStringLiteral("the session already runs a program");
        return false;
    }
    const QByteArray file = program.resolvedFile();
    failedStatus = 1;
    if (file.isEmpty()) {
        error = QStringLiteral("no program '%1' found in PATH")
                    .arg(QString::fromLocal8Bit(program.file));
        failedStatus = 127;
        return false;
    }
    FileDescriptor slave;
    if (!openPty(&slave, rows, columns))
        return false;
    const PtyChildStart child = startChild(slave.get(), file, program);
    if (child.pid <= 0) {
        error = child.error;
        failedStatus = child.failedStatus;
        master.reset();
        return false;
    }
    ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);
    childPid = child.pid;
    exited = false;
    watchOutput();
    watchExit();
    return true;
}

// Opens the master into master and its slave into slave, with the window size set.
bool PtySession::openPty(FileDescriptor *slave, int rows, int columns)
{
    FileDescriptor opened(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!opened.isOpen()) {
        error = systemError("posix_openpt");
        return false;
    }
    char name[128];
    if (::grantpt(opened.get()) != 0 || ::unlockpt(opened.get()) != 0
        || ::ptsname_r(opened.get(), name, sizeof name) != 0) {
        error = systemError("pty");
        return false;
    }
    slave->reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave->isOpen()) {
        error = systemError("open pty");
        return false;
    }
    // Everything on the screen is UTF-8, so an erase in a line the program reads takes a whole
    // character.
    termios settings;
    if (::tcgetattr(slave->get(), &settings) == 0) {
        settings.c_iflag |= IUTF8;
        ::tcsetattr(slave->get(), TCSANOW, &settings);
    }
    setWindowSize(opened.get(), rows, columns);
    master = std::move(opened);
    return true;
}

void PtySession::watchOutput()
{
    outputNotifier = new QSocketNotifier(master.get(), QSocketNotifier::Read, this);
    connect(outputNotifier, &QSocketNotifier::activated, this,
            [this] { readOutput(BytesPerTurn, MillisecondsPerTurn); });
    writeNotifier = new QSocketNotifier(master.get(), QSocketNotifier::Write, this);
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &PtySession::flushWrites);
}

// The child's end is seen without a SIGCHLD handler: through a process fd where the kernel has
// them, else by polling waitpid. A pty hang-up alone is no end, since a background job may hold
// the terminal open after the shell exited.
void PtySession::watchExit()
{
#ifdef SYS_pidfd_open
    pidFd.reset(int(::syscall(SYS_pidfd_open, pid_t(childPid), 0)));
    if (pidFd.isOpen())
        ::fcntl(pidFd.get(), F_SETFD, FD_CLOEXEC);
#endif
    if (pidFd.isOpen()) {
        exitNotifier = new QSocketNotifier(pidFd.get(), QSocketNotifier::Read, this);
        connect(exitNotifier, &QSocketNotifier::activated, this, &PtySession::checkChild);
    } else {
        exitPoll = new QTimer(this);
        exitPoll->setInterval(100);
        connect(exitPoll, &QTimer::timeout, this, &PtySession::checkChild);
        exitPoll->start();
    }
}

void PtySession::hangUp()
{
    closeMaster();
    if (childPid <= 0 || exited)
        return;
    exited = true;
    delete exitNotifier;
    exitNotifier = nullptr;
    delete exitPoll;
    exitPoll = nullptr;
    // setsid made the child the leader of its own session and group. Until it is reaped its
    // pid cannot name another session or group, so the hang-up and the kill hit only the
    // program's.
    const pid_t leader = pid_t(childPid);
    hangUpSession(leader, HangUpGraceMilliseconds);
    int status = 0;
    ::waitpid(leader, &status, 0);
    pidFd.reset();
}

// Reads the pty here, as it becomes readable, and hands each read on before the next: while
// the screen takes it the pty refills, so a stream comes in full reads, and the program, woken
// at each read that empties the pty, is woken once for each of them rather than for each of
// its writes, with no thread between. A turn of the event loop takes at most about byteBudget
// bytes or millisecondBudget; the notifier brings the rest next turn.
void PtySession::readOutput(qsizetype byteBudget, int millisecondBudget)
{
    if (!outputNotifier)
        return;
    QElapsedTimer clock;
    clock.start();
    qsizetype total = 0;
    if (batch.size() != ChunkSize)
        batch.resize(ChunkSize);
    while (total < byteBudget && clock.elapsed() < millisecondBudget) {
        size_t got = 0;
        const Read state = readOnce(master.get(), batch.data(), size_t(batch.size()), &got);
        if (state == Read::HungUp)
            outputNotifier->setEnabled(false);
        if (state != Read::Some)
            break;
        emit received(batch.constData(), qsizetype(got));
        if (!outputNotifier)
            return; // the receiver ended the session
        total += qsizetype(got);
    }
    if (total > 0)
        emit receivedAll();
}

void PtySession::write(const QByteArray &bytes)
{
    write(bytes.constData(), bytes.size());
}

void PtySession::write(const char *bytes, qsizetype size)
{
    if (!master.isOpen() || size <= 0)
        return;
    pending.append(bytes, size);
    flushWrites();
}

void PtySession::flushWrites()
{
    const bool had = !pending.isEmpty();
    while (master.isOpen() && !pending.isEmpty()) {
        const ssize_t done = ::write(master.get(), pending.constData(), size_t(pending.size()));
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
        writeNotifier->setEnabled(master.isOpen() && !pending.isEmpty());
    if (had && pending.isEmpty())
        emit drained();
}

void PtySession::resize(int rows, int columns)
{
    if (master.isOpen())
        setWindowSize(master.get(), rows, columns);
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
    // What the program wrote before it ended is still shown: all the pty holds is handed out
    // now.
    readOutput(std::numeric_limits<qsizetype>::max(), std::numeric_limits<int>::max());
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
    delete outputNotifier;
    outputNotifier = nullptr;
    batch = QByteArray();
    delete writeNotifier;
    writeNotifier = nullptr;
    pending.clear();
    master.reset();
}
