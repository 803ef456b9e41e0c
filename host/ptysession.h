#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

// A program on a pseudo-terminal: the child process, the master side of the pty and their
// lifetime. Bytes the program writes arrive through received(); write() queues bytes for it.
// Everything runs on the GUI thread through socket notifiers; nothing here blocks.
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
    void readAvailable();
    // Whether anything came.
    bool readSome(qsizetype byteBudget, int millisecondBudget);
    void flushWrites();
    void checkChild();
    void closeMaster();

    int master = -1;
    int pidFd = -1;
    qint64 childPid = 0;
    bool exited = false;
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QSocketNotifier *exitNotifier = nullptr;
    QTimer *exitPoll = nullptr;
    bool readNotifierWanted = false;
    QByteArray pending;
    QByteArray buffer;
    QString error;
};
