#include "ptychild.h"

#include "filedescriptor.h"
#include "ptyprogram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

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
    // The handlers first: until the exec, a handler of the host's would run on its memory.
    for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN,
                       SIGTTOU, SIGALRM, SIGUSR1, SIGUSR2})
        ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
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

PtyChildStart startChild(int slave, const QByteArray &file, const PtyProgram &program)
{
    PtyChildStart start;
    std::vector<QByteArray> arguments(program.arguments.cbegin(), program.arguments.cend());
    if (arguments.empty())
        arguments.push_back(file);
    std::vector<char *> argv = nullTerminated(arguments);
    std::vector<QByteArray> environment = childEnvironment(program.environment);
    std::vector<char *> envp = nullTerminated(environment);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        start.error = systemError("pipe");
        return start;
    }
    FileDescriptor reportRead(ends[0]);
    FileDescriptor reportWrite(ends[1]);
    ChildImage image = {file.constData(), argv.data(), envp.data(), nullptr, reportWrite.get()};
    if (!program.workingDirectory.isEmpty())
        image.folder = program.workingDirectory.constData();
    // The child borrows the host's memory until its exec (vfork): no copy of the window's page
    // tables to make, and to tear down again at the exec, while the window waits. No signal
    // reaches it before it has the default handlers.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::vfork();
    if (pid == 0)
        runChild(slave, image);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        start.error = systemError("fork");
        return start;
    }
    // The pipe ends at the exec, or carries why there was none: a program that cannot start
    // is a failed start with the shell's status, not a program that ran and failed.
    reportWrite.reset();
    StartFailure failure = {};
    ssize_t got;
    do {
        got = ::read(reportRead.get(), &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    if (got != ssize_t(sizeof failure)) {
        start.pid = pid;
        return start;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const QString reason = QString::fromLocal8Bit(std::strerror(failure.error));
    start.error =
        failure.stage == StartFailure::Folder
            ? QStringLiteral("cannot change to the folder '%1': %2")
                  .arg(QString::fromLocal8Bit(program.workingDirectory), reason)
            : QStringLiteral("cannot run '%1': %2").arg(QString::fromLocal8Bit(file), reason);
    start.failedStatus = failure.error == ENOENT ? 127 : 126;
    return start;
}
