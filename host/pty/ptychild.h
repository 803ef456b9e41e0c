#pragma once

#include <QString>

class QByteArray;
struct PtyProgram;

// How a start went: the child's pid, or 0 with why it did not start.
struct PtyChildStart
{
    qint64 pid = 0;
    QString error;
    // The status a shell gives for a failed start: 127 for a program or folder not found, 126
    // for one found that cannot be run or entered, 1 for no process.
    int failedStatus = 1;
};

// Forks program (file, resolved) with slave as its controlling terminal and standard streams,
// in a session of its own, and waits until it has either run file or failed to.
PtyChildStart startChild(int slave, const QByteArray &file, const PtyProgram &program);
