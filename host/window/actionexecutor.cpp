#include "actionexecutor.h"

#include "hostcodes.h"
#include "ptysession.h"
#include "senttohostlog.h"
#include "terminalscreen.h"
#include "terminalview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>


using namespace TVRE::ActionCode;
using HostCodes::actionText;

namespace {

QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

bool isWordCharacter(char32_t c)
{
    return c == U'_' || (c < 0x10000 ? QChar(ushort(c)).isLetterOrNumber()
                                     : QChar::isLetterOrNumber(uint(c)));
}

} // namespace

ActionExecutor::ActionExecutor(TerminalScreen *screen, TerminalView *view, PtySession *session,
                               SentToHostLog *log, QObject *parent)
    : QObject(parent),
      screen(screen),
      view(view),
      session(session),
      log(log),
      features(TVRE::AllHostFeatures),
      macro("date\r")
{
}

QString ActionExecutor::selectedText() const
{
    return view->selection().text(*screen);
}

void ActionExecutor::execute(int action, const QPoint &position)
{
    dragging = Drag::None;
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

    const QPoint cell = view->cellAt(position);
    const QPoint boundary = view->boundaryAt(position);
    const QPoint cursor = screen->cursor();
    switch (action) {
    case Select:
    case SelectAndCopy:
        startDrag(TerminalSelection::Mode::Stream, boundary, boundary, action == SelectAndCopy);
        break;
    case SelectRect:
    case SelectAndCopyRect:
        startDrag(TerminalSelection::Mode::Rect, boundary, boundary,
                  action == SelectAndCopyRect);
        break;
    case ExtendSelection:
        // Without a selection, extending starts from the terminal's cursor.
        if (view->selection().mode() == TerminalSelection::Mode::None) {
            startDrag(TerminalSelection::Mode::Stream, cursor, boundary, false);
        } else {
            dragging = Drag::Select;
            drag(position);
        }
        break;
    case CursorSelect:
        startDrag(TerminalSelection::Mode::Stream, cursor, boundary, false);
        break;
    case SelectWord:
    case SelectAndCopyWord:
        if (!selectWord(cell))
            emit noted(tr("No word here"));
        else if (action == SelectAndCopyWord)
            copySelection();
        break;
    case SelectLine:
        selectLine(cell.y());
        break;
    case MoveCursor:
        moveCursor(cell);
        break;
    case Copy:
        copySelection();
        break;
    case Paste: {
        const QString text = clipboardText();
        if (text.isEmpty())
            emit noted(tr("The clipboard is empty"));
        else
            paste(action, text);
        break;
    }
    case CopyPaste:
        if (selectedText().isEmpty()) {
            emit noted(tr("Nothing selected"));
        } else {
            copySelection();
            paste(action, clipboardText());
        }
        break;
    case Macro:
        send(action, macro);
        break;
    case SendCr:
        send(action, QByteArray("\r"));
        break;
    case PasteRect:
        pasteRect(cell);
        break;
    case SendToHost: {
        const QString text = selectedText();
        if (text.isEmpty())
            emit noted(tr("Nothing selected"));
        else
            paste(action, text);
        break;
    }
    case SendKeyWordToHost: {
        const QString word = wordAt(cell);
        if (word.isEmpty())
            emit noted(tr("No word here"));
        else
            send(action, word.toUtf8());
        break;
    }
    }
}

void ActionExecutor::startDrag(TerminalSelection::Mode mode, const QPoint &from, const QPoint &to,
                               bool copy)
{
    view->setSelection(TerminalSelection(mode,
                                         {view->absoluteLine(from.y()), from.x()},
                                         {view->absoluteLine(to.y()), to.x()}));
    dragging = copy ? Drag::SelectAndCopy : Drag::Select;
}

void ActionExecutor::drag(const QPoint &position)
{
    if (dragging == Drag::None)
        return;
    const QPoint boundary = view->boundaryAt(position);
    TerminalSelection moved = view->selection();
    moved.setExtent({view->absoluteLine(boundary.y()), boundary.x()});
    view->setSelection(moved);
}

void ActionExecutor::release()
{
    const Drag finished = dragging;
    dragging = Drag::None;
    if (finished == Drag::SelectAndCopy)
        copySelection();
    else if (finished == Drag::Select)
        publishPrimary();
}

bool ActionExecutor::wordSpan(const QPoint &cell, int *first, int *last) const
{
    int count = 0;
    const TerminalScreen::Cell *cells = screen->lineCells(cell.y(), &count);
    if (!cells || cell.x() >= count || !isWordCharacter(cells[cell.x()].ch))
        return false;
    *first = cell.x();
    while (*first > 0 && isWordCharacter(cells[*first - 1].ch))
        --*first;
    *last = cell.x() + 1;
    while (*last < count && isWordCharacter(cells[*last].ch))
        ++*last;
    return true;
}

QString ActionExecutor::wordAt(const QPoint &cell) const
{
    int first = 0;
    int last = 0;
    return wordSpan(cell, &first, &last) ? screen->text(cell.y(), first, last) : QString();
}

bool ActionExecutor::selectWord(const QPoint &cell)
{
    int first = 0;
    int last = 0;
    if (!wordSpan(cell, &first, &last)) {
        view->clearSelection();
        return false;
    }
    const qint64 line = view->absoluteLine(cell.y());
    view->setSelection(TerminalSelection(TerminalSelection::Mode::Stream, {line, first},
                                         {line, last}));
    publishPrimary();
    return true;
}

// The whole line as the program wrote it, over the rows the terminal wrapped it on.
void ActionExecutor::selectLine(int line)
{
    int first = line;
    while (first > -screen->scrollbackLines() && screen->lineWraps(first - 1))
        --first;
    int last = line;
    while (last < screen->rows() - 1 && screen->lineWraps(last))
        ++last;
    view->setSelection(TerminalSelection(TerminalSelection::Mode::Stream,
                                         {view->absoluteLine(first), 0},
                                         {view->absoluteLine(last), screen->lineLength(last)}));
    publishPrimary();
}

void ActionExecutor::copySelection()
{
    const QString text = selectedText();
    if (text.isEmpty()) {
        emit noted(tr("Nothing selected"));
        return;
    }
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    publishPrimary();
    emit noted(tr("Copied %n character(s)", nullptr, int(text.size())));
}

void ActionExecutor::publishPrimary()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString text = selectedText();
    if (clipboard->supportsSelection() && !text.isEmpty())
        clipboard->setText(text, QClipboard::Selection);
}

void ActionExecutor::send(int action, const QByteArray &bytes)
{
    if (!session->isRunning()) {
        emit noted(tr("%1: the program has ended, nothing sent").arg(actionText(action)));
        return;
    }
    session->write(bytes);
    log->send(actionText(action), QString::fromUtf8(bytes));
    view->scrollToBottom();
}

void ActionExecutor::paste(int action, const QString &text)
{
    send(action, screen->pasteBytes(text.toUtf8()));
}

// The keys that move a shell's cursor along its line to a cell: one arrow per character, so
// a wide character takes one, and not beyond the end of what the line holds.
QByteArray ActionExecutor::cursorKeys(const QPoint &cell)
{
    const QPoint cursor = screen->cursor();
    const int target = qMin(cell.x(), qMax(cursor.x(), screen->lineLength(cursor.y())));
    int count = 0;
    const TerminalScreen::Cell *cells = screen->lineCells(cursor.y(), &count);
    int steps = 0;
    const int from = qMin(cursor.x(), target);
    const int to = qMax(cursor.x(), target);
    for (int column = from; column < to; ++column) {
        if (!(cells && column < count && cells[column].ch == TerminalScreen::WideTail))
            ++steps;
    }
    const QByteArray key = screen->keyBytes(target < cursor.x() ? TerminalScreen::Key::Left : TerminalScreen::Key::Right, 0);
    return key.repeated(steps);
}

void ActionExecutor::moveCursor(const QPoint &cell)
{
    if (cell.y() != screen->cursor().y()) {
        emit noted(tr("Move Cursor moves along the cursor's line only"));
        return;
    }
    const QByteArray keys = cursorKeys(cell);
    if (!keys.isEmpty())
        send(MoveCursor, keys);
}

// The clipboard's lines go in as a block: each one typed from the clicked column, then the
// cursor keys that bring the cursor back to that column one row down.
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
    QByteArray bytes;
    if (cell.y() == screen->cursor().y())
        bytes += cursorKeys(cell);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QByteArray left = screen->keyBytes(TerminalScreen::Key::Left, 0);
    const QByteArray down = screen->keyBytes(TerminalScreen::Key::Down, 0);
    for (int i = 0; i < lines.size(); ++i) {
        bytes += screen->pasteBytes(lines.at(i).toUtf8());
        if (i + 1 < lines.size())
            bytes += left.repeated(int(lines.at(i).toUcs4().size())) + down;
    }
    send(PasteRect, bytes);
}
