#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFile {

namespace {

// replace's temporary files: FILE.saving-XXXXXX, a name no user picks for a copy of the file.
const QString TemporaryInfix = QStringLiteral(".saving-");
constexpr int TemporarySuffixLength = 6;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString specialFileReason(mode_t mode)
{
    const char *kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                                        : nullptr;
    if (!kind)
        return QStringLiteral("not a regular file");
    return QStringLiteral("%1, not a regular file").arg(QLatin1String(kind));
}

QString unreadableReason(int error)
{
    return QStringLiteral("unreadable (%1)").arg(systemReason(error));
}

QString oversizedReason(qint64 maximumSize)
{
    return QStringLiteral("over %1 MB").arg(maximumSize / (1024 * 1024));
}

FileStamp stampFrom(const struct stat &status)
{
    FileStamp stamp;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = qint64(status.st_size);
    stamp.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

// Why open failed, as a file kind: a socket cannot be opened at all, so say what it is rather
// than why open failed.
FileKind openFailure(const QByteArray &encodedPath, int error, QString *reason)
{
    if (error == ENOENT)
        return FileKind::Missing;
    struct stat status;
    if (::stat(encodedPath.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        *reason = specialFileReason(status.st_mode);
        return FileKind::Special;
    }
    *reason = unreadableReason(error);
    return FileKind::Unreadable;
}

// Reads to the end, at most one byte more than allowed: the size may have changed since fstat.
FileKind readAtMost(int fd, qint64 expectedSize, qint64 maximumSize, QByteArray *bytes,
                    QString *reason)
{
    bytes->resize(qsizetype(expectedSize) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes->size()) {
            if (filled > maximumSize)
                break;
            bytes->resize(qMin<qint64>(maximumSize + 1, 2 * qint64(filled) + 4096));
        }
        const ssize_t count = ::read(fd, bytes->data() + filled, size_t(bytes->size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            *reason = unreadableReason(errno);
            bytes->clear();
            return FileKind::Unreadable;
        }
        if (count == 0)
            break;
        filled += count;
    }
    bytes->truncate(filled);
    if (filled > maximumSize) {
        *reason = oversizedReason(maximumSize);
        bytes->clear();
        return FileKind::Unreadable;
    }
    return FileKind::Regular;
}

// What the opened file is, and its bytes when it is a regular file that is not too large.
FileKind readOpened(int fd, qint64 maximumSize, QByteArray *bytes, FileStamp *stamp,
                    QString *reason)
{
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        *reason = unreadableReason(errno);
        return FileKind::Unreadable;
    }
    *stamp = stampFrom(status);
    if (!S_ISREG(status.st_mode)) {
        *reason = specialFileReason(status.st_mode);
        return FileKind::Special;
    }
    if (status.st_size > maximumSize) {
        *reason = QStringLiteral("%1 (%2 bytes)")
                      .arg(oversizedReason(maximumSize))
                      .arg(qint64(status.st_size));
        return FileKind::Unreadable;
    }
    return readAtMost(fd, qint64(status.st_size), maximumSize, bytes, reason);
}

QByteArray temporaryName(const QByteArray &target)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + QFile::encodeName(TemporaryInfix);
    for (int i = 0; i < TemporarySuffixLength; ++i)
        name.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// A new file that no other process has open; the umask applies to its permissions, as to any
// file the user's programs create.
int createTemporary(const QByteArray &target, QByteArray *name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = temporaryName(target);
        const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
        const int fd = ::open(name->constData(), flags, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// 0 when every byte was written, otherwise the error.
int writeAll(int fd, const QByteArray &bytes, const SystemCalls &calls)
{
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t count = calls.write(fd, data, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        // A write that takes nothing would repeat for ever; the device is full in all but name.
        if (count == 0)
            return ENOSPC;
        data += count;
        left -= size_t(count);
    }
    return 0;
}

// The rename reaches the disk with the folder; a folder that cannot be synced has still renamed.
void syncFolderOf(const QByteArray &target)
{
    const QString path = QFile::decodeName(target);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileKind read(const QString &path, qint64 maximumSize, QByteArray *bytes, FileStamp *stamp,
              QString *reason)
{
    bytes->clear();
    *stamp = FileStamp();
    const QByteArray encodedPath = QFile::encodeName(path);
    // Non-blocking, so a FIFO cannot hang the host; asking the opened file what it is, so a file
    // swapped in after a separate check cannot slip through.
    const int fd = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return openFailure(encodedPath, errno, reason);
    const FileKind kind = readOpened(fd, maximumSize, bytes, stamp, reason);
    ::close(fd);
    return kind;
}

FileKind kindOf(const QString &path, QString *reason)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileKind::Missing;
    if (S_ISREG(status.st_mode))
        return FileKind::Regular;
    *reason = specialFileReason(status.st_mode);
    return FileKind::Special;
}

FileStamp stampOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return FileStamp();
    return stampFrom(status);
}

SystemCalls SystemCalls::real()
{
    return SystemCalls{::write, ::fsync, ::close, ::rename};
}

bool replace(const QString &path, const QByteArray &bytes, FileStamp *stamp, QString *error,
             const SystemCalls &calls)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat existing;
    const bool keepMode = ::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    QByteArray temporary;
    const int fd = createTemporary(target, &temporary);
    if (fd < 0) {
        *error = systemReason(errno);
        return false;
    }
    int failure = 0;
    // Another owner's file would turn into the saver's here; only its permissions can stay.
    if (keepMode && ::fchmod(fd, existing.st_mode & 07777) != 0)
        failure = errno;
    if (failure == 0)
        failure = writeAll(fd, bytes, calls);
    if (failure == 0 && calls.fsync(fd) != 0)
        failure = errno;
    struct stat written;
    if (failure == 0 && ::fstat(fd, &written) != 0)
        failure = errno;
    // Some file systems report a failed write only here; the descriptor is gone either way.
    if (calls.close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && calls.rename(temporary.constData(), target.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        *error = systemReason(failure);
        return false;
    }
    *stamp = stampFrom(written);
    syncFolderOf(target);
    return true;
}

bool place(const QString &path, const QByteArray &bytes, struct stat *made, int *error)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary;
    const int fd = createTemporary(target, &temporary);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    int failure = writeAll(fd, bytes, SystemCalls::real());
    if (failure == 0 && ::fstat(fd, made) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::link(temporary.constData(), target.constData()) != 0) {
        failure = errno;
        // A file system without hard links: made in place, where it is empty for a moment.
        if (failure == EPERM || failure == EOPNOTSUPP || failure == ENOSYS || failure == EMLINK) {
            const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
            const int direct = ::open(target.constData(), flags, 0666);
            failure = direct < 0 ? errno : writeAll(direct, bytes, SystemCalls::real());
            if (direct >= 0) {
                if (failure == 0 && ::fstat(direct, made) != 0)
                    failure = errno;
                ::close(direct);
                if (failure != 0)
                    ::unlink(target.constData());
            }
        }
    }
    ::unlink(temporary.constData());
    *error = failure;
    return failure == 0;
}

bool isWritable(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status;
    if (::stat(encoded.constData(), &status) != 0)
        return true; // nothing there yet: the folder decides
    // access() answers yes for the superuser whatever the mode; as for running a file, any
    // write bit lets the superuser write it.
    if (::geteuid() == 0)
        return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(AT_FDCWD, encoded.constData(), W_OK, AT_EACCESS) == 0;
}

bool isTemporaryOf(const QString &path, const QString &fileName)
{
    const QString prefix = QFileInfo(path).fileName() + TemporaryInfix;
    if (fileName.size() != prefix.size() + TemporarySuffixLength || !fileName.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < fileName.size(); ++i) {
        const char16_t c = fileName.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

int removeStaleTemporaries(const QString &path, std::chrono::milliseconds age)
{
    const QFileInfo file(path);
    const QDir folder = file.absoluteDir();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const qint64 newestStaleNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - age).count();
    int removed = 0;
    // Not a name filter: the file's own name may hold a wildcard's characters.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isTemporaryOf(path, name))
            continue;
        const QByteArray temporary = QFile::encodeName(folder.filePath(name));
        struct stat status;
        if (::lstat(temporary.constData(), &status) != 0 || !S_ISREG(status.st_mode)
            || stampFrom(status).modifiedNs > newestStaleNs)
            continue;
        if (::unlink(temporary.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace SettingsFile
