#pragma once

#include "settingsfile.h"
#include "settingsnode.h"

#include <QString>

#include <chrono>

namespace TVRE {
class ToolInterface;
}

// The host's settings file. A save reads the file again under a lock and replaces only the
// elements its tool wrote, so what other programs and hosts saved meanwhile stays; it never
// writes over a file it cannot read, and it lands whole or not at all.
class SettingsStore
{
public:
    // What read does with a file it cannot use: set it aside as FILE.bad so the next save starts
    // afresh, or leave it where it is (then nothing is saved over it).
    enum class BadFile { SetAside, Leave };
    // What refresh found.
    enum class Change { None, Reloaded, Unusable };
    // What one attempt to save did. LockHeld: another program holds FILE.lock; nothing was
    // written, and a later attempt may land.
    enum class Saved { Yes, LockHeld, No };

    // Larger files are neither read nor written.
    static constexpr qint64 MaximumFileSize = 16 * 1024 * 1024;
    // A lock beside the file older than this is taken as left by a save that was killed, and so
    // is a temporary file of a save. A lock without a live owner is taken at once.
    static constexpr std::chrono::milliseconds StaleTime{30000};
    // How long saveTool and saveElements wait for another program's lock.
    static constexpr std::chrono::milliseconds LockWait{3000};

    explicit SettingsStore(const QString &filePath);

    // settings.xml in the user's configuration folder of this application.
    static QString defaultFilePath();

    // A missing file is not a problem: there are no settings yet. False when the file is
    // unreadable, larger than MaximumFileSize or not a well-formed settings file; problem() then
    // says so in one line, and the store is empty, so tools keep their defaults. A folder, FIFO,
    // socket or device is never read, never set aside and never saved over.
    bool read(BadFile badFile);
    QString problem() const { return lastProblem; }
    QString filePath() const { return path; }
    const SettingsNode &root() const { return tree; }

    // Puts a reader on the tool's element (named by its displayName) and runs the tool's load.
    // Without such an element the reader stands on nothing, and the tool's enter fails.
    void loadTool(TVRE::ToolInterface *tool) const { loadTool(tree, tool); }
    static void loadTool(const SettingsNode &root, TVRE::ToolInterface *tool);
    // Runs the tool's save and, holding FILE.lock, puts what it wrote in place of its former
    // elements in the file as it now stands, then replaces the file. False, with problem() set,
    // when nothing was written: the file is then as it was.
    bool saveTool(TVRE::ToolInterface *tool);
    // The same for elements of the host's own: written's children replace the elements of
    // their names.
    bool saveElements(const SettingsNode &written);
    // One attempt of saveElements, which never waits for the lock.
    Saved trySaveElements(const SettingsNode &written);
    // What the tool's save writes, as the children of *written. False, with *problem set, when
    // it cannot be saved.
    static bool toolElements(TVRE::ToolInterface *tool, SettingsNode *written, QString *problem);
    // Puts written's children in place of root's elements of their names.
    static void replaceElements(SettingsNode *root, const SettingsNode &written);
    // The calls that replace the file: a test puts slow or failing ones in place.
    void setSystemCalls(const SettingsFile::SystemCalls &calls) { systemCalls = calls; }

    // Reads the file again when it changed since this store last read or saved it. Reloaded:
    // root() holds the new settings, for the tools to load. Unusable: problem() says why, and
    // root() stays as it was. A file that went missing leaves root() as it was too.
    Change refresh();

private:
    QString setAsideName() const;
    bool reportNotSaved(const QString &reason);
    bool reportLeftAlone(const QString &reason);
    bool readForSave(SettingsNode *current);

    QString path;
    SettingsNode tree;
    QString lastProblem;
    // The version of the file that tree holds, or that was found unusable last.
    SettingsFile::FileStamp known;
    SettingsFile::SystemCalls systemCalls = SettingsFile::SystemCalls::real();
};
