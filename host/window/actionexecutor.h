#pragma once

#include "primaryselection.h"
#include "terminalhit.h"
#include "terminal/terminalselection.h"

#include <QByteArray>
#include <QClipboard>
#include <QObject>
#include <QString>

#include <functional>

class PtySession;
class SentToHostLog;
class TerminalScreen;

// Carries out the action the tool named for a click: selections on the screen and its
// scrollback, copies to the clipboard (and every selection to the primary selection where the
// platform has one), and the bytes of pastes and sends written to the program's pty. What
// actions write is also shown in the "sent to host" log.
class ActionExecutor : public QObject
{
    Q_OBJECT

public:
    ActionExecutor(TerminalScreen *screen, PtySession *session, SentToHostLog *log,
                   QObject *parent = nullptr);

    // The host's feature flags; actions of a feature the host lacks are not carried out, as
    // the settings dialog does not offer them either.
    void setFeatures(int flags) { features = flags; }

    // What the Macro action sends unless told otherwise.
    static constexpr char DefaultMacro[] = "date\r";
    // What the Macro action sends, as bytes.
    QByteArray macroText() const { return macro; }
    void setMacroText(const QByteArray &text) { macro = text; }

    // What Paste inserts: the primary selection where the platform has one, as X11 terminals
    // do, unless told to use the clipboard.
    bool pastesClipboard() const { return pasteClipboard; }
    void setPastesClipboard(bool on) { pasteClipboard = on; }

    // hit is where the click was.
    void execute(int action, const TerminalHit &hit);
    // The menu's Copy, and its pastes of the clipboard or of the primary selection.
    void copyToClipboard() { copySelection(); }
    void pasteFrom(QClipboard::Mode mode);
    // Edit > Select Last Output: what the last command wrote, as the shell marked it.
    void selectLastOutput();
    // What the search found: selected, and into the primary selection.
    void selectFound(const TerminalSelection &selection);
    // The pointer moved with the button of the last click held, and that button went up. A
    // drag from a word or a line the click selected grows by words or lines.
    void drag(const TerminalHit &hit);
    void release();

    QString selectedText() const;

signals:
    // A short word on the outcome, for the status bar.
    void noted(const QString &message);
    // An action wrote to the program.
    void sent();

private:
    enum class Drag { None, Select, SelectAndCopy };
    enum class Unit { Cell, Word, Line };

    bool mayRun(int action);
    void run(int action, const TerminalHit &hit);

    void select(const TerminalHit &hit);
    void selectAndCopy(const TerminalHit &hit);
    void selectRect(const TerminalHit &hit);
    void selectAndCopyRect(const TerminalHit &hit);
    void extendSelection(const TerminalHit &hit);
    void cursorSelect(const TerminalHit &hit);
    void selectWord(const TerminalHit &hit);
    void selectAndCopyWord(const TerminalHit &hit);
    void selectLine(const TerminalHit &hit);
    void moveCursor(const TerminalHit &hit);
    void copy();
    void paste();
    void copyPaste();
    void pasteRect(const TerminalHit &hit);
    void sendToHost();
    void sendKeyWordToHost(const TerminalHit &hit);

    void startDrag(TerminalSelection::Mode mode, const TerminalSelection::End &from,
                   const TerminalSelection::End &to, bool copy);
    bool selectWordAt(const TerminalHit &hit, bool copy);
    void dragUnits(Unit unit, const TerminalSelection &origin, bool copy);
    TerminalSelection unitAt(const TerminalHit &hit) const;
    TerminalSelection::End cursorEnd() const;
    bool onCursorLine(const TerminalHit &hit) const;
    void copySelection();
    void publishPrimary();
    // Sends what bytes makes of text, or notes why there is nothing to send.
    void sendText(int action, const QString &text, const QString &whyNone,
                  const std::function<QByteArray(const QString &)> &bytes);
    void send(int action, const QByteArray &bytes);
    QByteArray pasteBytes(const QString &text) const;
    QByteArray rectBytes(const TerminalHit &hit, QString text) const;
    QByteArray cursorKeys(const TerminalHit &hit) const;

    TerminalScreen *screen;
    PtySession *session;
    SentToHostLog *log;
    int features;
    QByteArray macro;
    PrimarySelection otherClients;
    bool pasteClipboard = false;
    Drag dragging = Drag::None;
    Unit dragUnit = Unit::Cell;
    // The word or line the click selected, which a drag by units always keeps.
    TerminalSelection dragOrigin;
    bool dragMoved = false;
};
