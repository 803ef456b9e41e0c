#pragma once

#include <QMetaObject>
#include <QObject>

class PtySession;
class TerminalScreen;

// The flow between a program on a pseudo-terminal and the screen that shows it: what the pty
// reads goes to the screen in order as it arrives, and the screen's answers to the program's
// queries go back to the program while it reads them. While it does not, at most one batch of
// answers waits on the pty beyond ReplyBudget bytes, and the screen keeps a few and drops the
// rest: a program that floods queries without reading cannot grow the host's memory.
// It owns neither part; both must outlive it or the pump stops with the first one gone.
class TerminalSession : public QObject
{
    Q_OBJECT

public:
    TerminalSession(PtySession *pty, TerminalScreen *screen, QObject *parent = nullptr);
    ~TerminalSession() override;

    PtySession *pty() const { return ptySession; }
    TerminalScreen *screen() const { return terminalScreen; }

private:
    PtySession *ptySession;
    TerminalScreen *terminalScreen;
    QMetaObject::Connection output;
    QMetaObject::Connection repliesPending;
    QMetaObject::Connection drained;
};
