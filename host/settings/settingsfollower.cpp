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
    const QString folder = QFileInfo(file).absolutePath();
    // A file replaced by rename is no longer watched; a folder made by the first save is new.
    if (!watcher.files().contains(file) && QFileInfo::exists(file))
        watcher.addPath(file);
    if (!watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        watcher.addPath(folder);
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
