#include "ptysession.h"

#include "ptyreader.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr qsizetype ChunkSize = PtyReader::ChunkSize;
// A flood must not starve painting and input: one turn of the event loop takes at most this
// much output, and the next turn the rest.
constexpr qsizetype BytesPerTurn = 1024 * 1024;
constexpr int MillisecondsPerTurn = 12;
constexpr int GatherMilliseconds = 1;
constexpr qint64 GatherNanoseconds = GatherMilliseconds * 1000 * 1000;
// How long a hung-up program has to end before what is left of its group is killed.
constexpr int HangUpGraceMilliseconds = 300;

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The environment of the child, prepared before fork: the child may only make async-signal-safe
// calls, and setenv is none. What describes another terminal or window is not passed on.
std::vector<QByteArray> childEnvironment(const QByteArrayList &extra)
{
    static const char *const replaced[] = {"TERM=", "COLORTERM=", "COLUMNS=", "LINES=",
                                           "TERMCAP=", "WINDOWID="};
    std::vector<QByteArray> entries;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        bool drop = false;
        for (const char *prefix : replaced)
            drop = drop || text.startsWith(prefix);
        if (!drop)
            entries.push_back(text);
    }
    entries.push_back("TERM=xterm-256color");
    entries.push_back("COLORTERM=truecolor");
    for (const QByteArray &entry : extra)
        entries.push_back(entry);
    return entries;
}

QByteArray readSmallFile(const QByteArray &path)
{
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    char buffer[512];
    const ssize_t got = file.isOpen() ? ::read(file.get(), buffer, sizeof buffer) : -1;
    return got > 0 ? QByteArray(buffer, qsizetype(got)) : QByteArray();
}

void setWindowSize(int fd, int rows, int columns)
{
    winsize size = {};
    size.ws_row = static_cast<unsigned short>(qBound(1, rows, 0xffff));
    size.ws_col = static_cast<unsigned short>(qBound(1, columns, 0xffff));
    ::ioctl(fd, TIOCSWINSZ, &size);
}

// A process of a session, as /proc tells it.
struct SessionMember
{
    pid_t pid;
    pid_t group;
    bool ignoresHangUp;
};

// Whether the process ignores SIGHUP, as nohup makes it: "SigIgn:" in its status, in hex.
bool ignoresHangUp(const QByteArray &pid)
{
    FileDescriptor file(::open(QByteArray("/proc/" + pid + "/status").constData(),
                               O_RDONLY | O_CLOEXEC));
    char buffer[4096];
    const ssize_t got = file.isOpen() ? ::read(file.get(), buffer, sizeof buffer) : -1;
    const QByteArray status(buffer, got > 0 ? qsizetype(got) : 0);
    const qsizetype at = status.indexOf("\nSigIgn:");
    if (at < 0)
        return false;
    const qsizetype end = status.indexOf('\n', at + 1);
    bool ok = false;
    const qulonglong mask = status.mid(at + 9, end - at - 9).trimmed().toULongLong(&ok, 16);
    return ok && (mask & (1ULL << (SIGHUP - 1)));
}

// The processes of the session that still run: an ended one not yet reaped does not count.
// False without /proc.
bool sessionMembers(pid_t session, std::vector<SessionMember> *members)
{
    members->clear();
    DIR *processes = ::opendir("/proc");
    if (!processes)
        return false;
    while (const dirent *entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const QByteArray pid(entry->d_name);
        const QByteArray stat = readSmallFile("/proc/" + pid + "/stat");
        // pid (name) state ppid pgrp session ...: the name may hold spaces and parentheses.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields.at(0) != "Z" && fields.at(3).toLongLong() == session) {
            members->push_back({pid_t(pid.toLongLong()), pid_t(fields.at(2).toLongLong()),
                                ignoresHangUp(pid)});
        }
    }
    ::closedir(processes);
    return true;
}

// Whether the leader still runs, ended but not yet reaped not counting: all that is seen
// without /proc.
bool leaderRuns(pid_t leader)
{
    siginfo_t info = {};
    return ::waitid(P_PID, id_t(leader), &info, WEXITED | WNOHANG | WNOWAIT) == 0
           && info.si_pid == 0;
}

// Hangs up every process group of the session: the program's own, and those an interactive
// shell makes for its jobs, which a hang-up of the program's group alone misses. The shell
// cannot be relied on to pass the hang-up on to its jobs: sh never does, and bash now and then
// does not on a busy machine. After the grace, what is left of the program's group is killed,
// and every other process of the session but one that ignores the hang-up, as nohup makes it,
// to outlive the terminal.
void endSession(pid_t leader, int graceMilliseconds)
{
    std::vector<SessionMember> members;
    const bool listed = sessionMembers(leader, &members);
    // A stopped job is continued, as a shell does, so that it can take the hang-up.
    ::kill(-leader, SIGHUP);
    ::kill(-leader, SIGCONT);
    for (const SessionMember &member : members) {
        if (member.group != leader) {
            ::kill(-member.group, SIGHUP);
            ::kill(-member.group, SIGCONT);
        }
    }
    const auto killed = [leader](const SessionMember &member) {
        return member.group == leader || !member.ignoresHangUp;
    };
    QDeadlineTimer grace(graceMilliseconds);
    while (!grace.hasExpired()) {
        bool runs = false;
        if (!listed)
            runs = leaderRuns(leader);
        else if (sessionMembers(leader, &members))
            runs = std::any_of(members.cbegin(), members.cend(), killed);
        if (!runs)
            break;
        const timespec nap = {0, 5 * 1000 * 1000};
        ::nanosleep(&nap, nullptr);
    }
    ::kill(-leader, SIGKILL);
    // A child still between fork and setsid has no group of its own yet.
    ::kill(leader, SIGKILL);
    if (listed && sessionMembers(leader, &members)) {
        for (const SessionMember &member : members) {
            if (killed(member))
                ::kill(member.pid, SIGKILL);
        }
    }
}

// What the child needs after the fork, all of it allocated before.
struct ChildImage
{
    const char *path;
    char *const *argv;
    char *const *envp;
    const char *folder; // null: stay
    // Where the child says why it could not start, closed by a successful exec.
    int report;
};

// What a child that could not start writes to its report pipe.
struct StartFailure
{
    enum Stage : int { Folder, Exec } stage;
    int error;
};

// The fd the report pipe has in the child, above the standard three.
constexpr int ChildReportFd = 3;

void closeInherited(int first)
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, unsigned(first), ~0U, 0U) == 0)
        return;
#endif
    const long last = ::sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (last > 0 ? last : 1024); ++fd)
        ::close(int(fd));
}

[[noreturn]] void runChild(int slave, const ChildImage &image)
{
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    // dup2 clears close-on-exec, which is what tells the parent the exec went through.
    if (image.report != ChildReportFd) {
        ::dup2(image.report, ChildReportFd);
        ::fcntl(ChildReportFd, F_SETFD, FD_CLOEXEC);
    }
    // The child gets no descriptor of ours: not the master, not the X connection.
    closeInherited(ChildReportFd + 1);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN,
                       SIGTTOU, SIGALRM, SIGUSR1, SIGUSR2})
        ::signal(signal, SIG_DFL);
    StartFailure failure = {StartFailure::Folder, 0};
    if (!image.folder || ::chdir(image.folder) == 0) {
        failure.stage = StartFailure::Exec;
        ::execve(image.path, image.argv, image.envp);
    }
    failure.error = errno;
    // One write well under PIPE_BUF: whole or not at all.
    while (::write(ChildReportFd, &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    ::_exit(failure.error == ENOENT ? 127 : 126);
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
    const qint64 pid = spawn(std::move(slave), file, program);
    if (pid <= 0) {
        master.reset();
        return false;
    }
    ::fcntl(master.get(), F_SETFL, ::fcntl(master.get(), F_GETFL) | O_NONBLOCK);
    childPid = pid;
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

// Forks the program onto slave; the child's pid, or 0 with the reason in error.
qint64 PtySession::spawn(FileDescriptor slave, const QByteArray &file, const PtyProgram &program)
{
    std::vector<QByteArray> arguments(program.arguments.cbegin(), program.arguments.cend());
    if (arguments.empty())
        arguments.push_back(file);
    std::vector<char *> argv = nullTerminated(arguments);
    std::vector<QByteArray> environment = childEnvironment(program.environment);
    std::vector<char *> envp = nullTerminated(environment);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = systemError("pipe");
        return 0;
    }
    FileDescriptor reportRead(ends[0]);
    FileDescriptor reportWrite(ends[1]);
    ChildImage image = {file.constData(), argv.data(), envp.data(), nullptr, reportWrite.get()};
    if (!program.workingDirectory.isEmpty())
        image.folder = program.workingDirectory.constData();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = systemError("fork");
        return 0;
    }
    if (pid == 0)
        runChild(slave.get(), image);
    // The pipe ends at the exec, or carries why there was none: a program that cannot start
    // is a failed start with the shell's status, not a program that ran and failed.
    reportWrite.reset();
    StartFailure failure = {};
    ssize_t got;
    do {
        got = ::read(reportRead.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got != ssize_t(sizeof failure))
        return pid;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const QString reason = QString::fromLocal8Bit(std::strerror(failure.error));
    error = failure.stage == StartFailure::Folder
                ? QStringLiteral("cannot change to the folder '%1': %2")
                      .arg(QString::fromLocal8Bit(program.workingDirectory), reason)
                : QStringLiteral("cannot run '%1': %2").arg(QString::fromLocal8Bit(file), reason);
    failedStatus = failure.error == ENOENT ? 127 : 126;
    return 0;
}

void PtySession::watchOutput()
{
    reader = std::make_unique<PtyReader>(master.get());
    readNotifier = new QSocketNotifier(reader->wakeFd(), QSocketNotifier::Read, this);
    // Output after a quiet spell, an echo say, is taken at once. While output keeps coming it
    // is taken a millisecond after each hand-off, so a stream arrives in a few large pieces
    // instead of one wake-up for every write of the program.
    deliverSoon = new QTimer(this);
    deliverSoon->setSingleShot(true);
    deliverSoon->setTimerType(Qt::PreciseTimer);
    deliverSoon->setInterval(GatherMilliseconds);
    connect(deliverSoon, &QTimer::timeout, this,
            [this] { deliver(BytesPerTurn, MillisecondsPerTurn); });
    connect(readNotifier, &QSocketNotifier::activated, this, [this] {
        reader->acknowledge();
        if (deliverSoon->isActive())
            return;
        if (sinceDelivery.isValid() && sinceDelivery.nsecsElapsed() < GatherNanoseconds)
            deliverSoon->start();
        else
            deliver(BytesPerTurn, MillisecondsPerTurn);
    });
    // While the pty is quiet this thread reads it itself; the reader starts once output
    // streams.
    outputNotifier = new QSocketNotifier(master.get(), QSocketNotifier::Read, this);
    connect(outputNotifier, &QSocketNotifier::activated, this, &PtySession::readHere);
    writeNotifier = new QSocketNotifier(master.get(), QSocketNotifier::Write, this);
    writeNotifier->setEnabled(false);
    connect(writeNotifier, &QSocketNotifier::activated, this, &PtySession::flushWrites);
}

// Output soon after the last is a stream: the reader takes over, so the program need not wait
// for the screen. Else one chunk is read here and handed out at once.
void PtySession::readHere()
{
    if (sinceDelivery.isValid() && sinceDelivery.elapsed() < PtyReader::QuietMilliseconds) {
        handToReader();
        return;
    }
    direct.resize(ChunkSize);
    size_t filled = 0;
    const PtyReader::Drained state =
        PtyReader::drain(master.get(), direct.data(), size_t(direct.size()), &filled);
    if (state == PtyReader::Drained::HungUp)
        outputNotifier->setEnabled(false);
    else if (state == PtyReader::Drained::Full)
        handToReader();
    if (filled == 0)
        return;
    emit received(direct.constData(), qsizetype(filled));
    if (!reader)
        return; // the receiver ended the session
    sinceDelivery.start();
    emit receivedAll();
}

bool PtySession::readsHere() const
{
    return outputNotifier && outputNotifier->isEnabled();
}

void PtySession::handToReader()
{
    outputNotifier->setEnabled(false);
    reader->resume();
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
    endSession(leader, HangUpGraceMilliseconds);
    int status = 0;
    ::waitpid(leader, &status, 0);
    pidFd.reset();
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
    PtyReader::Reading reading = PtyReader::Reading::Reads;
    for (;;) {
        if (taken.isEmpty())
            reading = reader->take(&taken);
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
    sinceDelivery.start();
    if (total > 0)
        emit receivedAll();
    if (!taken.isEmpty() && readNotifier)
        QTimer::singleShot(0, this, [this] { deliver(BytesPerTurn, MillisecondsPerTurn); });
    else if (reading == PtyReader::Reading::HandedBack && outputNotifier)
        outputNotifier->setEnabled(true);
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
    delete outputNotifier;
    outputNotifier = nullptr;
    delete deliverSoon;
    deliverSoon = nullptr;
    reader.reset();
    taken.clear();
    direct = QByteArray();
    delete writeNotifier;
    writeNotifier = nullptr;
    pending.clear();
    master.reset();
}
