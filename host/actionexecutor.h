#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class SentToHostLog;
class TerminalPane;

// Carries out the action the tool named for a click on the pane: selection actions change the
// pane, copying and pasting use the system clipboard, and whatever a terminal would send to its
// application goes to the "sent to host" log.
class ActionExecutor : public QObject
{
    Q_OBJECT

public:
    ActionExecutor(TerminalPane *pane, SentToHostLog *log, QObject *parent = nullptr);

    // The host's feature flags; actions of a feature the host lacks are not carried out, as
    // the settings dialog does not offer them either.
    void setFeatures(int flags) { features = flags; }

    // What the Macro action sends.
    QString macroText() const { return macro; }
    void setMacroText(const QString &text) { macro = text; }

    void execute(int action, const QPoint &position);

signals:
    // A short word on the outcome, for the status bar.
    void noted(const QString &message);

private:
    void copySelection();
    void send(int action, const QString &text);
    void sendTyped(int action, const QString &text);
    void sendSelection(int action);
    void pasteRect(const QPoint &cell);
    void finishDrag();

    TerminalPane *pane;
    SentToHostLog *log;
    int features;
    QString macro;
    // Set by the "Select and Copy" actions: the selection is copied once the drag ends.
    bool copyWhenReleased = false;
};
