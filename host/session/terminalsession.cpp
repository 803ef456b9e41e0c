#include "terminalsession.h"

#include "pty/ptysession.h"
#include "terminal/terminalscreen.h"

// Each connection has one part as its sender and the other as its context, so it goes with the
// first of them to go; the session drops them itself when it goes first.
TerminalSession::TerminalSession(PtySession *pty, TerminalScreen *screen, QObject *parent)
    : QObject(parent), ptySession(pty), terminalScreen(screen)
{
    output = connect(pty, &PtySession::received, screen,
                     [screen](const char *bytes, qsizetype size) { screen->write(bytes, size); });
    // Answers go out only while the pty has taken nearly all that was queued for it: a program
    // that does not read holds them back, and the screen's budget bounds what waits there.
    const auto sendReplies = [pty, screen] {
        if (pty->queuedBytes() < TerminalScreen::ReplyBudget)
            pty->write(screen->takeReplies());
    };
    repliesPending = connect(screen, &TerminalScreen::repliesPending, pty, sendReplies);
    drained = connect(pty, &PtySession::drained, screen, sendReplies);
}

TerminalSession::~TerminalSession()
{
    disconnect(output);
    disconnect(repliesPending);
    disconnect(drained);
}
