#pragma once

#include "filedescriptor.h"
#include "ptyprogram.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

// A program on a pseudo-terminal: the child process, the master side of the pty and their
// lifetime. Bytes the program writes arrive through received(); write() queues bytes for it.
// Signals and calls are on the thread that made the session, through socket notifiers, and
// nothing there blocks.
class PtySession : public QObject
{
    Q_OBJECT

public:
    explicit PtySession(QObject *parent = nullptr);
    ~PtySession() override;

    // Runs program on a new pty of that size. False, with a reason in errorString(), when the
    // program is not found, its folder or its file cannot be used (the exec failed), or no
    // pty or process could be made.
    bool start(const PtyProgram &program, int rows, int columns);
    // The user's shell when command is empty, else /bin/sh -c command.
    bool start(const QString &command, int rows, int columns);
    QString errorString() const { return error; }
    // After a failed start, the status a shell gives for it: 127 for a program or folder
    // not found, 126 for one found that cannot be run or entered, 1 for no pty or process.
    int startFailureStatus() const { return failedStatus; }
    // Ends a program still running: hangs up every process group of its session, and kills
    // what is left of them after a short grace but a job that ignores the hang-up. No
    // finished() follows.
    void hangUp();

    bool isRunning() const { return childPid > 0 && !exited; }
    qint64 processId() const { return childPid; }
    // The master side, -1 before start and after the end.
    int masterFd() const { return master.get(); }

    // Queued when the pty cannot take them at once; dropped after the program ended.
    void write(const QByteArray &bytes);
    void write(const char *bytes, qsizetype size);
    // The bytes written but not yet taken by the pty.
    qsizetype queuedBytes() const { return pending.size(); }
    void resize(int rows, int columns);

signals:
    // One chunk of the program's output; the pointer is valid during the call only.
    void received(const char *bytes, qsizetype size);
    // After a run of received() chunks, once the pty had nothing more to give for now or a turn
    // of the event loop took its share of a flood.
    void receivedAll();
    // The pty took everything queued.
    void drained();
    // The child was reaped: exitCode for a normal exit, else the signal number with crashed.
    void finished(int exitCode, bool crashed);

private:
    bool openPty(FileDescriptor *slave, int rows, int columns);
    void watchOutput();
    void readOutput(qsizetype byteBudget, int millisecondBudget);
    void watchExit();
    void flushWrites();
    void checkChild();
    void closeMaster();

    FileDescriptor master;
    FileDescriptor pidFd;
    qint64 childPid = 0;
    bool exited = false;
    QSocketNotifier *outputNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QSocketNotifier *exitNotifier = nullptr;
    QTimer *exitPoll = nullptr;
    QByteArray pending;
    QByteArray batch; // what one hand-off read
    QString error;
    int failedStatus = 1;
};
