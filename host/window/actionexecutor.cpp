#include "actionexecutor.h"

#include "pluginlink/hostcodes.h"
#include "pty/ptysession.h"
#include "senttohostlog.h"
#include "terminal/promptlines.h"
#include "terminal/terminalscreen.h"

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

} // namespace

ActionExecutor::ActionExecutor(TerminalScreen *screen, PtySession *session, SentToHostLog *log,
                               QObject *parent)
    : QObject(parent),
      screen(screen),
      session(session),
      log(log),
      features(TVRE::AllHostFeatures),
      macro(DefaultMacro)
{
}

QString ActionExecutor::selectedText() const
{
    return screen->selection().text(screen->grid());
}

// A click ends a drag still in progress, whatever its action.
void ActionExecutor::execute(int action, const TerminalHit &hit)
{
    dragging = Drag::None;
    if (action != None && mayRun(action))
        run(action, hit);
}

bool ActionExecutor::mayRun(int action)
{
    if (action < 0 || action >= TVRE::MouseActionCount) {
        emit noted(tr("Unknown action code %1: nothing done").arg(action));
        return false;
    }
    if (!TVRE::actionAvailable(action, static_cast<TVRE::HostFeatureFlags>(features))) {
        emit noted(tr("%1 is not carried out: this host does not have that feature")
                       .arg(actionText(action)));
        return false;
    }
    return true;
}

void ActionExecutor::run(int action, const TerminalHit &hit)
{
    switch (action) {
    case Select:
        return select(hit);
    case SelectAndCopy:
        return selectAndCopy(hit);
    case SelectRect:
        return selectRect(hit);
    case SelectAndCopyRect:
        return selectAndCopyRect(hit);
    case ExtendSelection:
        return extendSelection(hit);
    case CursorSelect:
        return cursorSelect(hit);
    case SelectWord:
        return selectWord(hit);
    case SelectAndCopyWord:
        return selectAndCopyWord(hit);
    case SelectLine:
        return selectLine(hit);
    case MoveCursor:
        return moveCursor(hit);
    case Copy:
        return copy();
    case Paste:
        return paste();
    case CopyPaste:
        return copyPaste();
    case Macro:
        return send(Macro, macro);
    case SendCr:
        return send(SendCr, QByteArray("\r"));
    case PasteRect:
        return pasteRect(hit);
    case SendToHost:
        return sendToHost();
    case SendKeyWordToHost:
        return sendKeyWordToHost(hit);
    }
}

void ActionExecutor::select(const TerminalHit &hit)
{
    startDrag(TerminalSelection::Mode::Stream, hit.boundary(), hit.boundary(), false);
}

void ActionExecutor::selectAndCopy(const TerminalHit &hit)
{
    startDrag(TerminalSelection::Mode::Stream, hit.boundary(), hit.boundary(), true);
}

void ActionExecutor::selectRect(const TerminalHit &hit)
{
    startDrag(TerminalSelection::Mode::Rect, hit.boundary(), hit.boundary(), false);
}

void ActionExecutor::selectAndCopyRect(const TerminalHit &hit)
{
    startDrag(TerminalSelection::Mode::Rect, hit.boundary(), hit.boundary(), true);
}

// Without a selection, extending starts from the terminal's cursor.
void ActionExecutor::extendSelection(const TerminalHit &hit)
{
    if (screen->selection().mode() == TerminalSelection::Mode::None) {
        startDrag(TerminalSelection::Mode::Stream, cursorEnd(), hit.boundary(), false);
        return;
    }
    dragging = Drag::Select;
    dragUnit = Unit::Cell;
    drag(hit);
}

void ActionExecutor::cursorSelect(const TerminalHit &hit)
{
    startDrag(TerminalSelection::Mode::Stream, cursorEnd(), hit.boundary(), false);
}

void ActionExecutor::selectWord(const TerminalHit &hit)
{
    if (!selectWordAt(hit, false))
        emit noted(tr("No word here"));
}

void ActionExecutor::selectAndCopyWord(const TerminalHit &hit)
{
    if (selectWordAt(hit, true))
        copySelection();
    else
        emit noted(tr("No word here"));
}

void ActionExecutor::selectLine(const TerminalHit &hit)
{
    const TerminalSelection line = TerminalSelection::line(screen->grid(), hit.line);
    screen->setSelection(line);
    publishPrimary();
    dragUnits(Unit::Line, line, false);
}

void ActionExecutor::selectFound(const TerminalSelection &selection)
{
    screen->setSelection(selection);
    publishPrimary();
}

void ActionExecutor::moveCursor(const TerminalHit &hit)
{
    if (!onCursorLine(hit)) {
        emit noted(tr("Move Cursor moves along the cursor's line only"));
        return;
    }
    const QByteArray keys = cursorKeys(hit);
    if (!keys.isEmpty())
        send(MoveCursor, keys);
}

void ActionExecutor::copy()
{
    copySelection();
}

void ActionExecutor::paste()
{
    const bool primary = !pasteClipboard && QGuiApplication::clipboard()->supportsSelection();
    pasteFrom(primary ? QClipboard::Selection : QClipboard::Clipboard);
}

void ActionExecutor::pasteFrom(QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) {
        emit noted(tr("This system has no primary selection"));
        return;
    }
    // Another client's selection straight from the X server, when it comes the plain way.
    if (mode == QClipboard::Selection) {
        if (const std::optional<QString> text = otherClients.text()) {
            sendText(Paste, *text, tr("Nothing is selected"),
                     [this](const QString &text) { return pasteBytes(text); });
            return;
        }
    }
    sendText(Paste, clipboard->text(mode),
             mode == QClipboard::Selection ? tr("Nothing is selected") : tr("The clipboard is empty"),
             [this](const QString &text) { return pasteBytes(text); });
}

void ActionExecutor::selectLastOutput()
{
    dragging = Drag::None;
    const TerminalSelection output = PromptLines::lastOutput(screen->grid(), cursorEnd());
    if (output.isEmpty()) {
        emit noted(tr("No command output is marked: the shell marks it with OSC 133"));
        return;
    }
    screen->setSelection(output);
    publishPrimary();
}

void ActionExecutor::copyPaste()
{
    if (selectedText().isEmpty()) {
        emit noted(tr("Nothing selected"));
        return;
    }
    copySelection();
    send(CopyPaste, pasteBytes(clipboardText()));
}

void ActionExecutor::pasteRect(const TerminalHit &hit)
{
    sendText(PasteRect, clipboardText(), tr("The clipboard is empty"),
             [this, &hit](const QString &text) { return rectBytes(hit, text); });
}

void ActionExecutor::sendToHost()
{
    sendText(SendToHost, selectedText(), tr("Nothing selected"),
             [this](const QString &text) { return pasteBytes(text); });
}

void ActionExecutor::sendKeyWordToHost(const TerminalHit &hit)
{
    const QString word =
        TerminalSelection::word(screen->grid(), hit.line, hit.cell.x()).text(screen->grid());
    sendText(SendKeyWordToHost, word, tr("No word here"),
             [](const QString &text) { return text.toUtf8(); });
}

void ActionExecutor::startDrag(TerminalSelection::Mode mode, const TerminalSelection::End &from,
                               const TerminalSelection::End &to, bool copy)
{
    screen->setSelection(TerminalSelection(mode, from, to));
    dragging = copy ? Drag::SelectAndCopy : Drag::Select;
    dragUnit = Unit::Cell;
}

void ActionExecutor::dragUnits(Unit unit, const TerminalSelection &origin, bool copy)
{
    dragging = copy ? Drag::SelectAndCopy : Drag::Select;
    dragUnit = unit;
    dragOrigin = origin;
    dragMoved = false;
}

// Where no word is, the drag goes by cells until it reaches one.
TerminalSelection ActionExecutor::unitAt(const TerminalHit &hit) const
{
    if (dragUnit == Unit::Line)
        return TerminalSelection::line(screen->grid(), hit.line);
    const TerminalSelection word = TerminalSelection::word(screen->grid(), hit.line, hit.cell.x());
    if (!word.isEmpty())
        return word;
    return TerminalSelection(TerminalSelection::Mode::Stream, hit.boundary(), hit.boundary());
}

void ActionExecutor::drag(const TerminalHit &hit)
{
    if (dragging == Drag::None)
        return;
    TerminalSelection moved = screen->selection();
    if (dragUnit == Unit::Cell) {
        moved.setExtent(hit.boundary());
    } else {
        moved = TerminalSelection::spanning(dragOrigin, unitAt(hit));
        const TerminalSelection now = screen->selection();
        if (moved.anchor() == now.anchor() && moved.extent() == now.extent())
            return;
        dragMoved = true;
    }
    screen->setSelection(moved);
}

// A word or line copied on the press is copied again only when the drag changed it.
void ActionExecutor::release()
{
    const Drag finished = dragging;
    dragging = Drag::None;
    if (finished == Drag::SelectAndCopy && (dragUnit == Unit::Cell || dragMoved))
        copySelection();
    else if (finished != Drag::None)
        publishPrimary();
}

bool ActionExecutor::selectWordAt(const TerminalHit &hit, bool copy)
{
    const TerminalSelection word =
        TerminalSelection::word(screen->grid(), hit.line, hit.cell.x());
    screen->setSelection(word);
    if (word.isEmpty())
        return false;
    publishPrimary();
    dragUnits(Unit::Word, word, copy);
    return true;
}

TerminalSelection::End ActionExecutor::cursorEnd() const
{
    return {screen->linesScrolledOff() + screen->cursor().y(), screen->cursor().x()};
}

bool ActionExecutor::onCursorLine(const TerminalHit &hit) const
{
    return hit.line == screen->linesScrolledOff() + screen->cursor().y();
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

void ActionExecutor::sendText(int action, const QString &text, const QString &whyNone,
                              const std::function<QByteArray(const QString &)> &bytes)
{
    if (text.isEmpty())
        emit noted(whyNone);
    else
        send(action, bytes(text));
}

void ActionExecutor::send(int action, const QByteArray &bytes)
{
    if (!session->isRunning()) {
        emit noted(tr("%1: the program has ended, nothing sent").arg(actionText(action)));
        return;
    }
    session->write(bytes);
    log->send(actionText(action), bytes);
    emit sent();
}

QByteArray ActionExecutor::pasteBytes(const QString &text) const
{
    return screen->pasteBytes(text.toUtf8());
}

// The clipboard's lines go in as a block: each one typed from the clicked column, then the
// cursor keys that bring the cursor back to that column one row down.
QByteArray ActionExecutor::rectBytes(const TerminalHit &hit, QString text) const
{
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QByteArray bytes;
    if (onCursorLine(hit))
        bytes += cursorKeys(hit);
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QByteArray left = screen->keyBytes(TerminalScreen::Key::Left, 0);
    const QByteArray down = screen->keyBytes(TerminalScreen::Key::Down, 0);
    for (int i = 0; i < lines.size(); ++i) {
        bytes += pasteBytes(lines.at(i));
        // One Left per character typed, however many bytes or cells it takes.
        if (i + 1 < lines.size())
            bytes += left.repeated(int(lines.at(i).toUcs4().size())) + down;
    }
    return bytes;
}

// The keys that move a shell's cursor along its line to a cell: one arrow per character, so
// a wide character takes one, and not beyond the end of what the line holds.
QByteArray ActionExecutor::cursorKeys(const TerminalHit &hit) const
{
    const QPoint cursor = screen->cursor();
    const int target = qMin(hit.cell.x(), qMax(cursor.x(), screen->lineLength(cursor.y())));
    int count = 0;
    const TerminalScreen::Cell *cells = screen->lineCells(cursor.y(), &count);
    int steps = 0;
    for (int column = qMin(cursor.x(), target); column < qMax(cursor.x(), target); ++column) {
        if (!(cells && column < count && cells[column].ch == TerminalScreen::WideTail))
            ++steps;
    }
    const TerminalScreen::Key key =
        target < cursor.x() ? TerminalScreen::Key::Left : TerminalScreen::Key::Right;
    return screen->keyBytes(key, 0).repeated(steps);
}
