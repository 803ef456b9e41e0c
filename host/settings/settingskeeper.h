#pragma once

#include "settingsnode.h"
#include "settingsstore.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>

#include <chrono>

namespace TVRE {
class ToolInterface;
}

class SettingsKeeperWorker;

// A window's settings file, saved and followed on a thread of its own, so that neither a slow
// disk, another program's lock nor a large file read again holds up the window. The tools'
// load and save run on the caller's thread, on a copy of the settings (root()). A save that
// finds the lock held keeps its elements and tries again until it lands; it is reported as not
// saved only when the lock stays held for lockPatience, or when it fails otherwise.
class SettingsKeeper : public QObject
{
    Q_OBJECT

public:
    // Whether the outcome of a save is for the user: a save they asked for.
    enum class Report { Quietly, ToUser };
    Q_ENUM(Report)

    explicit SettingsKeeper(const QString &filePath, QObject *parent = nullptr);
    // Lands the save still waiting, for at most SettingsStore::LockWait more.
    ~SettingsKeeper() override;

    // As SettingsStore::read, waiting for it: a window starts with its settings.
    bool read(SettingsStore::BadFile badFile);
    QString problem() const { return lastProblem; }
    QString filePath() const { return path; }
    const SettingsNode &root() const { return tree; }
    void loadTool(TVRE::ToolInterface *tool) const { SettingsStore::loadTool(tree, tool); }

    // Start a save and return at once; saved or notSaved tells how it ended. root() holds the
    // written elements from now on. Saves started before one ends are written together.
    void saveTool(TVRE::ToolInterface *tool, Report report);
    void saveElements(const SettingsNode &written, Report report);
    // Whether a save started here is not in the file yet: on its way, waiting for a lock, or
    // failed (the keeper's end tries it once more).
    bool holdsUnsaved() const { return !unreceived.isEmpty(); }
    // Follows the file from now on: reloaded when another program or host saves it.
    void follow();

    // How long a save waits for another program's lock before it is reported.
    void setLockPatience(std::chrono::milliseconds patience);
    // For a test: the calls that replace the file, used from the keeper's thread.
    void setSystemCalls(const SettingsFile::SystemCalls &calls);

signals:
    void saved(SettingsKeeper::Report report);
    void notSaved(const QString &problem, SettingsKeeper::Report report);
    // root() holds the file's new settings, for the tools to load.
    void reloaded();
    // The file changed and cannot be used; the settings in use stay.
    void unusable(const QString &problem);

private:
    friend class SettingsKeeperWorker;
    // The file as the worker last read or saved it, with what it is still saving: the saves up
    // to the numbered one. Later saves have not reached it yet.
    void reloadedTo(const SettingsNode &fileTree, quint64 received);

    QString path;
    SettingsNode tree;
    QString lastProblem;
    QList<QPair<quint64, SettingsNode>> unreceived;
    quint64 sent = 0;
    QThread thread;
    SettingsKeeperWorker *worker;
};
