#include "settingsfollower.h"

#include "settingsstore.h"

#include <QFileInfo>

SettingsFollower::SettingsFollower(SettingsStore *store, QObject *parent)
    : QObject(parent), store(store)
{
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &SettingsFollower::check);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &SettingsFollower::check);
}

void SettingsFollower::follow()
{
    const QString file = store->filePath();
    // A file replaced by rename is no longer watched.
    if (!watcher.files().contains(file) && QFileInfo::exists(file))
        watcher.addPath(file);
    // Until the first save makes the file's folder, the nearest folder that is there tells when
    // it appears.
    QFileInfo folder(QFileInfo(file).absolutePath());
    while (!folder.isDir() && !folder.isRoot())
        folder.setFile(folder.absolutePath());
    const QString watched = folder.absoluteFilePath();
    for (const QString &former : watcher.directories()) {
        if (former != watched)
            watcher.removePath(former);
    }
    if (!watcher.directories().contains(watched))
        watcher.addPath(watched);
}

void SettingsFollower::check()
{
    follow();
    switch (store->refresh()) {
    case SettingsStore::Change::None:
        break;
    case SettingsStore::Change::Reloaded:
        emit reloaded();
        break;
    case SettingsStore::Change::Unusable:
        emit problem(store->problem());
        break;
    }
}
