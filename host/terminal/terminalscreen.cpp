#include "terminalscreen.h"

#include "terminallines.h"

TerminalScreen::TerminalScreen(int rows, int columns, QObject *parent)
    : QObject(parent), core(rows, columns)
{
}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::write(const char *bytes, qsizetype size)
{
    if (size <= 0)
        return;
    core.feed(bytes, size_t(size));
    flushSignals();
}

void TerminalScreen::flushSignals()
{
    const TerminalCore::Events events = core.takeEvents();
    // Text the program rewrote is no longer what was selected.
    qint64 from = 0;
    qint64 to = 0;
    if (core.grid().takeDamage(&from, &to) && selected.touchesLines(from, to))
        selected = TerminalSelection();
    // Nothing selected is shown after a switch between the screens: xterm drops it too.
    if (altScreen() != alternateAtFlush) {
        alternateAtFlush = altScreen();
        selected = TerminalSelection();
    }
    if (events.replies)
        emit repliesPending();
    if (events.clipboard)
        emitClipboard(events.clipboard);
    if (events.title)
        emit titleChanged(core.title());
    if (events.bell)
        emit bell();
    if (events.columns)
        emit columnsSwitched(events.columns);
    if (events.changed)
        emit changed();
}

// One signal for a write to both selections, one for each when they were written apart.
void TerminalScreen::emitClipboard(quint8 targets)
{
    const QByteArray &clipboard = core.clipboard(Clipboard);
    const QByteArray &primary = core.clipboard(PrimarySelection);
    if (targets == (Clipboard | PrimarySelection) && clipboard == primary) {
        emit clipboardSet(QString::fromUtf8(clipboard), targets);
        return;
    }
    if (targets & Clipboard)
        emit clipboardSet(QString::fromUtf8(clipboard), Clipboard);
    if (targets & PrimarySelection)
        emit clipboardSet(QString::fromUtf8(primary), PrimarySelection);
}

void TerminalScreen::resize(int rows, int columns)
{
    core.resize(rows, columns);
    flushSignals();
}

const TerminalScreen::Cell *TerminalScreen::lineCells(int line, int *count) const
{
    return ::lineCells(grid(), line, count);
}

TerminalScreen::Cell TerminalScreen::cell(int line, int column) const
{
    int count = 0;
    const Cell *cells = lineCells(line, &count);
    return cells && column >= 0 && column < count ? cells[column] : Cell();
}

int TerminalScreen::lineLength(int line) const
{
    return ::lineLength(grid(), line);
}

bool TerminalScreen::lineWraps(int line) const
{
    return ::lineWraps(grid(), line);
}

QString TerminalScreen::text(int line, int from, int to) const
{
    return lineText(grid(), line, from, to);
}

void TerminalScreen::setSelection(const TerminalSelection &selection)
{
    selected = selection;
    emit selectionChanged();
}
