#include "actionexecutor.h"

#include "hostcodes.h"
#include "senttohostlog.h"
#include "terminalpane.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace TVRE::ActionCode;
using HostCodes::actionText;

namespace {

QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

} // namespace

ActionExecutor::ActionExecutor(TerminalPane *pane, SentToHostLog *log, QObject *parent)
    : QObject(parent), pane(pane), log(log), features(TVRE::AllHostFeatures), macro(QStringLiteral("date\r"))
{
    connect(pane, &TerminalPane::pointerReleased, this, &ActionExecutor::finishDrag);
}

void ActionExecutor::execute(int action, const QPoint &position)
{
    copyWhenReleased = false;
    if (action == None)
        return;
    if (action < 0 || action >= TVRE::MouseActionCount) {
        emit noted(tr("Unknown action code %1: nothing done").arg(action));
        return;
    }
    if (!TVRE::actionAvailable(action, static_cast<TVRE::HostFeatureFlags>(features))) {
        emit noted(tr("%1 is not carried out: this host does not have that feature")
                       .arg(actionText(action)));
        return;
    }

    const QPoint cell = pane->cellAt(position);
    const QPoint boundary = pane->boundaryAt(position);
    switch (action) {
    case Select:
    case SelectAndCopy:
        pane->select(boundary, boundary, TerminalPane::SelectionMode::Stream);
        pane->followPointer();
        copyWhenReleased = action == SelectAndCopy;
        break;
    case SelectRect:
    case SelectAndCopyRect:
        pane->select(boundary, boundary, TerminalPane::SelectionMode::Rect);
        pane->followPointer();
        copyWhenReleased = action == SelectAndCopyRect;
        break;
    case ExtendSelection:
        pane->extendSelection(boundary);
        pane->followPointer();
        break;
    case CursorSelect:
        pane->select(pane->cursorCell(), boundary, TerminalPane::SelectionMode::Stream);
        pane->followPointer();
        break;
    case SelectWord:
    case SelectAndCopyWord:
        if (!pane->selectWord(cell))
            emit noted(tr("No word here"));
        else if (action == SelectAndCopyWord)
            copySelection();
        break;
    case SelectLine:
        pane->selectLine(cell.y());
        break;
    case MoveCursor:
        pane->setCursorCell(cell);
        break;
    case Copy:
        copySelection();
        break;
    case Paste:
        if (clipboardText().isEmpty())
            emit noted(tr("The clipboard is empty"));
        else
            sendTyped(action, clipboardText());
        break;
    case CopyPaste:
        if (pane->hasSelection()) {
            copySelection();
            sendTyped(action, clipboardText());
        } else {
            emit noted(tr("Nothing selected"));
        }
        break;
    case Macro:
        send(action, macro);
        break;
    case SendCr:
        send(action, QStringLiteral("\r"));
        break;
    case PasteRect:
        pasteRect(cell);
        break;
    case SendToHost:
        sendSelection(action);
        break;
    case SendKeyWordToHost:
        if (pane->wordAt(cell).isEmpty())
            emit noted(tr("No word here"));
        else
            send(action, pane->wordAt(cell));
        break;
    }
}

void ActionExecutor::copySelection()
{
    const QString text = pane->selectedText();
    if (text.isEmpty()) {
        emit noted(tr("Nothing selected"));
        return;
    }
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    emit noted(tr("Copied %n character(s)", nullptr, int(text.size())));
}

void ActionExecutor::send(int action, const QString &text)
{
    log->send(actionText(action), text);
}

// Typed text reaches the application as from the keyboard: a line break is the Return key.
void ActionExecutor::sendTyped(int action, const QString &text)
{
    QString typed = text;
    typed.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    typed.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    send(action, typed);
}

void ActionExecutor::sendSelection(int action)
{
    if (pane->hasSelection())
        sendTyped(action, pane->selectedText());
    else
        emit noted(tr("Nothing selected"));
}

// The clipboard's lines go in as a block: each one typed at the clicked column, one row below
// the one before, so the terminal moves its cursor there first.
void ActionExecutor::pasteRect(const QPoint &cell)
{
    QString text = clipboardText();
    if (text.isEmpty()) {
        emit noted(tr("The clipboard is empty"));
        return;
    }
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        pane->setCursorCell(QPoint(cell.x(), cell.y() + i));
        const QPoint at = pane->cursorCell();
        log->send(tr("%1 at column %2, row %3")
                      .arg(actionText(PasteRect))
                      .arg(at.x() + 1)
                      .arg(at.y() + 1),
                  lines.at(i));
        pane->setCursorCell(QPoint(at.x() + int(lines.at(i).size()), at.y()));
    }
}

void ActionExecutor::finishDrag()
{
    if (copyWhenReleased) {
        copyWhenReleased = false;
        copySelection();
    }
}
