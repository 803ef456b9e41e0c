#include "settingslock.h"

#include "settingsfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// More than any lock holds: a larger file is not a lock of ours.
constexpr qint64 MaximumLockSize = 4096;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray hostName()
{
    return QSysInfo::machineHostName().toUtf8();
}

// The lines QLockFile writes too, so that a host of an earlier version reads the owner.
QByteArray contents()
{
    return QByteArray::number(qint64(::getpid())) + '\n'
           + QCoreApplication::applicationName().toUtf8() + '\n' + hostName() + '\n';
}

bool isRunning(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace

SettingsLock::SettingsLock(const QString &lockPath, std::chrono::milliseconds staleTime)
    : path(lockPath), staleTime(staleTime)
{
}

SettingsLock::~SettingsLock()
{
    unlock();
}

SettingsLock::Result SettingsLock::tryLock()
{
    if (locked)
        return Result::Locked;
    why.clear();
    // A stale lock is removed once; a second one in its place was made since, by a live owner.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int error = 0;
        struct stat made;
        if (SettingsFile::place(path, contents(), &made, &error)) {
            locked = true;
            device = made.st_dev;
            inode = made.st_ino;
            return Result::Locked;
        }
        if (error != EEXIST) {
            why = error == ENOSPC ? systemReason(error)
                                  : QStringLiteral("cannot create the lock %1: %2")
                                        .arg(path, systemReason(error));
            return Result::Failed;
        }
        if (!takeIfStale())
            break;
    }
    if (why.isEmpty())
        why = QStringLiteral("another program is saving it (%1 is held)").arg(path);
    return Result::Held;
}

// Removes the lock in place when no live owner holds it. The lock is removed only when it is
// still the file that was judged, so a lock made meanwhile stays.
bool SettingsLock::takeIfStale()
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT; // gone already: try again
    struct stat status;
    QByteArray text(int(MaximumLockSize), '\0');
    ssize_t count = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        count = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    if (count < 0) {
        why = QStringLiteral("another program is saving it (%1 is not a lock file)").arg(path);
        return false;
    }
    text.truncate(int(count));

    const QList<QByteArray> lines = text.split('\n');
    bool numbered = false;
    const qint64 pid = lines.value(0).toLongLong(&numbered);
    const QByteArray machine = lines.value(2);
    const qint64 modifiedMs = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    const qint64 ageMs = QDateTime::currentMSecsSinceEpoch() - modifiedMs;
    bool stale;
    if (!numbered || pid <= 0 || pid != qint64(pid_t(pid)))
        stale = true; // empty, cut short or not ours: no owner to wait for
    else if (machine.isEmpty() || machine == hostName())
        stale = !isRunning(pid_t(pid)) || ageMs > staleTime.count();
    else
        stale = ageMs > staleTime.count(); // another machine's process cannot be asked
    if (!stale) {
        why = QStringLiteral("another program is saving it (%1 is held by process %2)")
                  .arg(path)
                  .arg(pid);
        return false;
    }
    struct stat now;
    if (::lstat(encoded.constData(), &now) != 0)
        return true;
    if (now.st_ino != status.st_ino || now.st_dev != status.st_dev
        || now.st_mtim.tv_sec != status.st_mtim.tv_sec
        || now.st_mtim.tv_nsec != status.st_mtim.tv_nsec || now.st_size != status.st_size)
        return false;
    return ::unlink(encoded.constData()) == 0 || errno == ENOENT;
}

void SettingsLock::unlock()
{
    if (!locked)
        return;
    locked = false;
    // Only the lock this made: a save that took too long may have lost it to another.
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status;
    if (::lstat(encoded.constData(), &status) == 0 && status.st_ino == inode
        && status.st_dev == device)
        ::unlink(encoded.constData());
}
