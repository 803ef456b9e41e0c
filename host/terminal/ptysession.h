#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QSocketNotifier;
class QTimer;

// A program on a pseudo-terminal: the child process, the master side of the pty and their
// lifetime. Bytes the program writes arrive through received(); write() queues bytes for it.
// Signals and calls are on the thread that made the session, through socket notifiers, and
// nothing there blocks. Only the reading of the pty has a thread of its own: a pty holds a few
// kilobytes, and a program writing fast would otherwise wait for every screen update.
class PtySession : public QObject
{
    Q_OBJECT

public:
    explicit PtySession(QObject *parent = nullptr);
    ~PtySession() override;

    // The user's shell ($SHELL if it is an absolute path, else /bin/sh), or /bin/sh -c command
    // when command is not empty. False, with a reason in errorString(), when no pty or process
    // could be made.
    bool start(const QString &command, int rows, int columns);
    QString errorString() const { return error; }

    bool isRunning() const { return childPid > 0 && !exited; }
    qint64 processId() const { return childPid; }
    // The master side, -1 before start and after the end.
    int masterFd() const { return master; }

    // Queued when the pty cannot take them at once; dropped after the program ended.
    void write(const QByteArray &bytes);
    void write(const char *bytes, qsizetype size);
    void resize(int rows, int columns);

signals:
    // One chunk of the program's output; the pointer is valid during the call only.
    void received(const char *bytes, qsizetype size);
    // After a run of received() chunks, once the pty had nothing more to give for now.
    void receivedAll();
    // The child was reaped: exitCode for a normal exit, else the signal number with crashed.
    void finished(int exitCode, bool crashed);

private:
    class Reader;
    void deliver(qsizetype byteBudget, int millisecondBudget);
    void flushWrites();
    void checkChild();
    void closeMaster();

    int master = -1;
    int pidFd = -1;
    qint64 childPid = 0;
    bool exited = false;
    std::unique_ptr<Reader> reader;
    QSocketNotifier *readNotifier = nullptr;
    QTimer *deliverSoon = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QSocketNotifier *exitNotifier = nullptr;
    QTimer *exitPoll = nullptr;
    QByteArray pending;
    QByteArray taken;
    QString error;
};
