#include "settingsstore.h"

#include "settingstreereader.h"
#include "settingstreewriter.h"
#include "settingsxml.h"
#include "toolinterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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
    mayWrite = true;
    if (!QFileInfo::exists(path))
        return true;

    QString reason;
    QFile file(path);
    if (QFileInfo(path).isDir())
        reason = QStringLiteral("a folder, not a file");
    else if (!file.open(QIODevice::ReadOnly))
        reason = QStringLiteral("unreadable (%1)").arg(file.errorString());
    else if (!SettingsXml::read(&file, &tree, &reason))
        tree = SettingsNode();
    else
        return true;
    file.close();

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
