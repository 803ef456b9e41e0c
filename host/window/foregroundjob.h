#pragma once

#include <QString>

class PtySession;

// A job the program started that now has the terminal: what closing the window would end
// beside the program itself.
struct ForegroundJob
{
    // 0: the program itself has the terminal, or nothing runs.
    qint64 processGroup = 0;
    // The group's leader's name as the system keeps it, escaped to be shown as plain text;
    // empty when the leader has gone.
    QString name;

    bool exists() const { return processGroup > 0; }

    static ForegroundJob of(const PtySession &session);
    // comm's bytes (at most 16) as text: control characters, a backslash and bytes that are no
    // UTF-8 as \xNN.
    static QString escapedName(const QByteArray &bytes);
};
