#include "settingsstore.h"

#include "settingstreereader.h"
#include "settingstreewriter.h"
#include "settingsxml.h"
#include "toolinterface.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SettingsStore::SettingsStore(const QString &filePath) : path(filePath) {}

QString SettingsStore::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(folder).filePath(QStringLiteral("settings.xml"));
}

namespace {

// What the path names, as open found it.
enum class FileKind { Missing, Regular, Folder, Special, Unreadable };

QString specialFileName(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    return QStringLiteral("not a regular file");
}

QString specialFileReason(mode_t mode)
{
    return QStringLiteral("%1, not a regular file").arg(specialFileName(mode));
}

QString unreadableReason(int error)
{
    return QStringLiteral("unreadable (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
}

// Opens the path without blocking, then asks the opened file what it is: a FIFO opened this way
// cannot hang the host, and a file swapped in after a separate check cannot slip through. Reads
// a regular file of at most maximumSize bytes into *bytes.
FileKind readRegularFile(const QString &path, qint64 maximumSize, QByteArray *bytes,
                         QString *reason)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    const int fd = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return FileKind::Missing;
        // A socket cannot be opened at all; say what it is rather than why open failed.
        struct stat status;
        if (::stat(encodedPath.constData(), &status) == 0 && !S_ISREG(status.st_mode)
            && !S_ISDIR(status.st_mode)) {
            *reason = specialFileReason(status.st_mode);
            return FileKind::Special;
        }
        *reason = unreadableReason(error);
        return FileKind::Unreadable;
    }
    struct stat status;
    FileKind kind = FileKind::Regular;
    if (::fstat(fd, &status) != 0) {
        *reason = unreadableReason(errno);
        kind = FileKind::Unreadable;
    } else if (S_ISDIR(status.st_mode)) {
        *reason = QStringLiteral("a folder, not a file");
        kind = FileKind::Folder;
    } else if (!S_ISREG(status.st_mode)) {
        *reason = specialFileReason(status.st_mode);
        kind = FileKind::Special;
    } else if (status.st_size > maximumSize) {
        *reason = QStringLiteral("over %1 MB (%2 bytes)")
                      .arg(maximumSize / (1024 * 1024))
                      .arg(qint64(status.st_size));
        kind = FileKind::Unreadable;
    } else {
        // The size may have changed since fstat: read at most one byte more than allowed.
        bytes->resize(qsizetype(status.st_size) + 1);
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
                kind = FileKind::Unreadable;
                break;
            }
            if (count == 0)
                break;
            filled += count;
        }
        bytes->truncate(filled);
        if (kind == FileKind::Regular && filled > maximumSize) {
            *reason = QStringLiteral("over %1 MB").arg(maximumSize / (1024 * 1024));
            kind = FileKind::Unreadable;
        }
    }
    ::close(fd);
    return kind;
}

} // namespace

bool SettingsStore::read(BadFile badFile)
{
    tree = SettingsNode();
    lastProblem.clear();
    mayWrite = true;

    QString reason;
    QByteArray bytes;
    switch (readRegularFile(path, MaximumFileSize, &bytes, &reason)) {
    case FileKind::Missing:
        return true;
    case FileKind::Special:
        // Nothing to set aside, and saving would put a file in its place.
        mayWrite = false;
        lastProblem = QStringLiteral("Settings file %1 is %2; using the defaults, leaving it alone "
                                     "and not saving settings")
                          .arg(path, reason);
        return false;
    case FileKind::Regular: {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        if (SettingsXml::read(&buffer, &tree, &reason))
            return true;
        tree = SettingsNode();
        break;
    }
    case FileKind::Folder:
    case FileKind::Unreadable:
        break;
    }

    lastProblem = QStringLiteral("Settings file %1 is %2; using the defaults").arg(path, reason);
    if (badFile == BadFile::Leave) {
        mayWrite = false;
        return false;
    }
    const QString badName = setAsideName();
    if (QFile::rename(path, badName)) {
        lastProblem += QStringLiteral(", the file is kept as %1").arg(badName);
    } else {
        mayWrite = false;
        lastProblem += QStringLiteral(" and not saving over the file (cannot rename it to %1)")
                           .arg(badName);
    }
    return false;
}

QString SettingsStore::setAsideName() const
{
    // An older bad file stays as it is: each one may be someone's only copy.
    QString name = path + QStringLiteral(".bad");
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = path + QStringLiteral(".bad.%1").arg(n);
    return name;
}

void SettingsStore::loadTool(TVRE::ToolInterface *tool) const
{
    const QByteArray elementName(tool->displayName());
    int position = 0;
    while (position < tree.children.size() && tree.children.at(position).name != elementName)
        ++position;
    SettingsTreeReader reader(tree, position);
    tool->load(&reader);
}

bool SettingsStore::saveTool(TVRE::ToolInterface *tool)
{
    if (!mayWrite) {
        lastProblem = QStringLiteral("Settings not saved: %1 could not be read and is not "
                                     "overwritten; move it away to save settings")
                          .arg(path);
        return false;
    }

    SettingsNode written;
    SettingsTreeWriter writer(&written);
    tool->save(&writer);
    if (writer.tooDeep()) {
        lastProblem = QStringLiteral("Settings not saved to %1: the tool's settings are nested "
                                     "deeper than %2 levels")
                          .arg(path)
                          .arg(SettingsXml::MaximumDepth);
        return false;
    }

    SettingsNode next = tree;
    for (const SettingsNode &element : written.children) {
        int position = -1;
        for (int i = next.children.size() - 1; i >= 0; --i) {
            if (next.children.at(i).name == element.name) {
                next.children.removeAt(i);
                position = i;
            }
        }
        next.children.insert(position < 0 ? next.children.size() : position, element);
    }

    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        SettingsXml::write(&file, next);
        if (file.commit()) {
            tree = next;
            lastProblem.clear();
            return true;
        }
    }
    lastProblem = QStringLiteral("Settings not saved to %1: %2").arg(path, file.errorString());
    return false;
}
