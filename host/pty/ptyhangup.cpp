#include "ptyhangup.h"

#include "filedescriptor.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readSmallFile(const QByteArray &path)
{
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    char buffer[512];
    const ssize_t got = file.isOpen() ? ::read(file.get(), buffer, sizeof buffer) : -1;
    return got > 0 ? QByteArray(buffer, qsizetype(got)) : QByteArray();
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

} // namespace

// Hangs up every process group of the session: the program's own, and those an interactive
// shell makes for its jobs, which a hang-up of the program's group alone misses. The shell
// cannot be relied on to pass the hang-up on to its jobs: sh never does, and bash now and then
// does not on a busy machine. After the grace, what is left of the program's group is killed,
// and every other process of the session but one that ignores the hang-up, as nohup makes it,
// to outlive the terminal.
void hangUpSession(pid_t leader, int graceMilliseconds)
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
