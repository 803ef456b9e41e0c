#include "settingsstore.h"

#include "settingstreereader.h"
#include "settingstreewriter.h"
#include "settingslock.h"
#include "settingsxml.h"
#include "toolinterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

namespace {

// Each element written takes the place of the first of its name in root, and the others of that
// name go; an element of a new name goes at the end.
void replaceIn(SettingsNode *root, const SettingsNode &written)
{
    for (const SettingsNode &element : written.children) {
        int position = -1;
        for (int i = int(root->children.size()) - 1; i >= 0; --i) {
            if (root->children.at(i).name == element.name) {
                root->children.removeAt(i);
                position = i;
            }
        }
        root->children.insert(position < 0 ? root->children.size() : position, element);
    }
}

// A link to the settings file stays a link: the file it names is replaced.
QString writeTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? info.symLinkTarget() : resolved;
}

} // namespace

SettingsStore::SettingsStore(const QString &filePath) : path(filePath) {}

QString SettingsStore::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(folder).filePath(QStringLiteral("settings.xml"));
}

bool SettingsStore::read(BadFile badFile)
{
    tree = SettingsNode();
    lastProblem.clear();

    QString reason;
    QByteArray bytes;
    switch (SettingsFile::read(path, MaximumFileSize, &bytes, &known, &reason)) {
    case SettingsFile::FileKind::Missing:
        return true;
    case SettingsFile::FileKind::Special:
        // Nothing to set aside, and saving would put a file in its place.
        lastProblem = QStringLiteral("Settings file %1 is %2; using the defaults, leaving it alone "
                                     "and not saving settings")
                          .arg(path, reason);
        return false;
    case SettingsFile::FileKind::Regular:
        if (SettingsXml::read(bytes, &tree, &reason))
            return true;
        tree = SettingsNode();
        break;
    case SettingsFile::FileKind::Unreadable:
        break;
    }

    lastProblem = QStringLiteral("Settings file %1 is %2; using the defaults").arg(path, reason);
    if (badFile == BadFile::Leave)
        return false;
    const QString badName = setAsideName();
    if (QFile::rename(path, badName))
        lastProblem += QStringLiteral(", the file is kept as %1").arg(badName);
    else
        lastProblem += QStringLiteral(" and not saving over the file (cannot rename it to %1)")
                           .arg(badName);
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

void SettingsStore::loadTool(const SettingsNode &root, TVRE::ToolInterface *tool)
{
    const QByteArray elementName(tool->displayName());
    int position = 0;
    while (position < root.children.size() && root.children.at(position).name != elementName)
        ++position;
    SettingsTreeReader reader(root, position);
    tool->load(&reader);
}

bool SettingsStore::toolElements(TVRE::ToolInterface *tool, SettingsNode *written,
                                 QString *problem)
{
    *written = SettingsNode();
    SettingsTreeWriter writer(written);
    tool->save(&writer);
    if (!writer.tooDeep())
        return true;
    *problem = QStringLiteral("the tool's settings are nested deeper than %1 levels")
                   .arg(SettingsXml::MaximumDepth);
    return false;
}

void SettingsStore::replaceElements(SettingsNode *root, const SettingsNode &written)
{
    replaceIn(root, written);
}

bool SettingsStore::saveTool(TVRE::ToolInterface *tool)
{
    SettingsNode written;
    QString reason;
    if (!toolElements(tool, &written, &reason))
        return reportNotSaved(reason);
    return saveElements(written);
}

bool SettingsStore::saveElements(const SettingsNode &written)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Saved saved = trySaveElements(written);
        if (saved != Saved::LockHeld || waited.elapsed() >= LockWait.count())
            return saved == Saved::Yes;
        QThread::msleep(50);
    }
}

SettingsStore::Saved SettingsStore::trySaveElements(const SettingsNode &written)
{
    // Refused before a lock file is put beside a folder or a device.
    QString reason;
    if (SettingsFile::kindOf(path, &reason) == SettingsFile::FileKind::Special) {
        reportLeftAlone(reason);
        return Saved::No;
    }
    const QString target = writeTarget(path);
    // Renaming over it would replace a file its owner made read-only.
    if (!SettingsFile::isWritable(target)) {
        reportNotSaved(QStringLiteral("the file is read-only, and is left as it is; make it "
                                      "writable to save settings"));
        return Saved::No;
    }
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString lockPath = target + QStringLiteral(".lock");
    SettingsLock lock(lockPath, StaleTime);
    switch (lock.tryLock()) {
    case SettingsLock::Result::Locked:
        break;
    case SettingsLock::Result::Held:
        reportNotSaved(lock.reason());
        return Saved::LockHeld;
    case SettingsLock::Result::Failed:
        reportNotSaved(lock.reason());
        return Saved::No;
    }
    // What other programs saved since: kept as it now stands.
    SettingsNode next;
    if (!readForSave(&next))
        return Saved::No;
    replaceIn(&next, written);

    const QByteArray bytes = SettingsXml::toBytes(next);
    if (bytes.size() > MaximumFileSize) {
        reportNotSaved(QStringLiteral("the file would take %1 bytes, over the %2 MB a settings "
                                      "file may hold")
                           .arg(bytes.size())
                           .arg(MaximumFileSize / (1024 * 1024)));
        return Saved::No;
    }
    QString error;
    SettingsFile::FileStamp stamp;
    if (!SettingsFile::replace(target, bytes, &stamp, &error, systemCalls)) {
        reportNotSaved(error);
        return Saved::No;
    }
    tree = std::move(next);
    known = stamp;
    lastProblem.clear();
    SettingsFile::removeStaleTemporaries(target, StaleTime);
    SettingsFile::removeStaleTemporaries(lockPath, StaleTime);
    return Saved::Yes;
}

bool SettingsStore::reportNotSaved(const QString &reason)
{
    lastProblem = QStringLiteral("Settings not saved to %1: %2").arg(path, reason);
    return false;
}

// The file as it stands, or nothing when there is none; false when it must not be replaced.
bool SettingsStore::readForSave(SettingsNode *current)
{
    QByteArray bytes;
    QString reason;
    SettingsFile::FileStamp stamp;
    switch (SettingsFile::read(path, MaximumFileSize, &bytes, &stamp, &reason)) {
    case SettingsFile::FileKind::Missing:
        return true;
    case SettingsFile::FileKind::Regular:
        if (SettingsXml::read(bytes, current, &reason))
            return true;
        break;
    case SettingsFile::FileKind::Special:
    case SettingsFile::FileKind::Unreadable:
        break;
    }
    return reportLeftAlone(reason);
}

bool SettingsStore::reportLeftAlone(const QString &reason)
{
    return reportNotSaved(QStringLiteral("it is %1, and is left as it is; move it away to save "
                                         "settings")
                              .arg(reason));
}

SettingsStore::Change SettingsStore::refresh()
{
    if (SettingsFile::stampOf(path) == known)
        return Change::None;
    QByteArray bytes;
    QString reason;
    const SettingsFile::FileKind kind = SettingsFile::read(path, MaximumFileSize, &bytes, &known,
                                                           &reason);
    if (kind == SettingsFile::FileKind::Missing)
        return Change::None;
    SettingsNode next;
    if (kind == SettingsFile::FileKind::Regular && SettingsXml::read(bytes, &next, &reason)) {
        if (next == tree)
            return Change::None;
        tree = std::move(next);
        lastProblem.clear();
        return Change::Reloaded;
    }
    lastProblem = QStringLiteral("Settings file %1 is now %2; keeping the settings in use")
                      .arg(path, reason);
    return Change::Unusable;
}
