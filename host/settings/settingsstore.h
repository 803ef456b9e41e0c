#pragma once

#include "settingsnode.h"

#include <QString>

namespace TVRE {
class ToolInterface;
}

// The host's settings file. It keeps every element it read, so saving one tool's element
// leaves the others as they were, and it never writes over a file it could not read.
class SettingsStore
{
public:
    // What read does with a file it cannot use: set it aside as FILE.bad so the next save starts
    // afresh, or leave it where it is (then nothing is saved over it).
    enum class BadFile { SetAside, Leave };

    // Larger files are refused unread.
    static constexpr qint64 MaximumFileSize = 16 * 1024 * 1024;

    explicit SettingsStore(const QString &filePath);

    // settings.xml in the user's configuration folder of this application.
    static QString defaultFilePath();

    // A missing file is not a problem: there are no settings yet. False when the file is
    // unreadable, larger than MaximumFileSize or not a well-formed settings file; problem() then
    // says so in one line, and the store is empty, so tools keep their defaults. A FIFO, socket
    // or device is never read, never set aside and never saved over.
    bool read(BadFile badFile);
    QString problem() const { return lastProblem; }
    QString filePath() const { return path; }
    const SettingsNode &root() const { return tree; }

    // Puts a reader on the tool's element (named by its displayName) and runs the tool's load.
    // Without such an element the reader stands on nothing, and the tool's enter fails.
    void loadTool(TVRE::ToolInterface *tool) const;
    // Runs the tool's save, puts what it wrote in place of its former element and writes the
    // whole file atomically. False, with problem() set, when the file could not be written.
    bool saveTool(TVRE::ToolInterface *tool);

private:
    QString setAsideName() const;

    QString path;
    SettingsNode tree;
    QString lastProblem;
    // False while an unusable file is still in place: saving would destroy it.
    bool mayWrite = true;
};
