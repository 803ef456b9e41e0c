#pragma once

#include "terminalselection.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

class PtySession;
class SentToHostLog;
class TerminalScreen;
class TerminalView;

// Carries out the action the tool named for a click: selections on the screen and its
// scrollback, copies to the clipboard (and every selection to the primary selection where the
// platform has one), and the bytes of pastes and sends written to the program's pty. What
// actions write is also shown in the "sent to host" log.
class ActionExecutor : public QObject
{
    Q_OBJECT

public:
    ActionExecutor(TerminalScreen *screen, TerminalView *view, PtySession *session,
                   SentToHostLog *log, QObject *parent = nullptr);

    // The host's feature flags; actions of a feature the host lacks are not carried out, as
    // the settings dialog does not offer them either.
    void setFeatures(int flags) { features = flags; }

    // What the Macro action sends, as bytes.
    QByteArray macroText() const { return macro; }
    void setMacroText(const QByteArray &text) { macro = text; }

    // position is in the view's coordinates.
    void execute(int action, const QPoint &position);
    // The pointer moved with the button of the last click held, and that button went up.
    void drag(const QPoint &position);
    void release();

    QString selectedText() const;

signals:
    // A short word on the outcome, for the status bar.
    void noted(const QString &message);

private:
    enum class Drag { None, Select, SelectAndCopy };

    void startDrag(TerminalSelection::Mode mode, const QPoint &from, const QPoint &to, bool copy);
    bool selectWord(const QPoint &cell);
    void selectLine(int line);
    void copySelection();
    void publishPrimary();
    void send(int action, const QByteArray &bytes);
    void paste(int action, const QString &text);
    void pasteRect(const QPoint &cell);
    void moveCursor(const QPoint &cell);
    QByteArray cursorKeys(const QPoint &cell);
    // The columns [first, last) of the word under cell; false where no word is.
    bool wordSpan(const QPoint &cell, int *first, int *last) const;
    QString wordAt(const QPoint &cell) const;

    TerminalScreen *screen;
    TerminalView *view;
    PtySession *session;
    SentToHostLog *log;
    int features;
    QByteArray macro;
    Drag dragging = Drag::None;
};
