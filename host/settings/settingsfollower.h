#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

class SettingsStore;

// Follows the settings file while a host runs: when another program or host saves it, the store
// reads it again and reloaded() asks the owner to load its tools from it, so a host always
// edits the latest bindings. The file and its folder are watched, since a save replaces the
// file by rename.
class SettingsFollower : public QObject
{
    Q_OBJECT

public:
    // The store must outlive the follower.
    explicit SettingsFollower(SettingsStore *store, QObject *parent = nullptr);

    // Starts watching the file and its folder; until a save makes the folder, the nearest one
    // that is there.
    void follow();

signals:
    void reloaded();
    void problem(const QString &message);

private:
    void check();

    SettingsStore *store;
    QFileSystemWatcher watcher;
};
