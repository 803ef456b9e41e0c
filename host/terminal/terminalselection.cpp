#include "terminalselection.h"

#include "terminalscreen.h"

#include <QChar>

namespace {

bool before(const TerminalSelection::End &a, const TerminalSelection::End &b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// The right half of a wide character belongs to its left half.
bool inWord(const TerminalScreen::Cell *cells, int column)
{
    if (cells[column].ch == TerminalScreen::WideTail)
        return column > 0 && TerminalSelection::isWordCharacter(cells[column - 1].ch);
    return TerminalSelection::isWordCharacter(cells[column].ch);
}

// The columns up to the last cell the program wrote, spaces included: xterm's selection keeps
// the spaces a program wrote at the end of a line, not the cells it erased or never wrote.
int writtenLength(const TerminalScreen::Cell *cells, int count)
{
    while (count > 0 && cells[count - 1].ch == 0)
        --count;
    return count;
}

} // namespace

bool TerminalSelection::isWordCharacter(char32_t c)
{
    return c == U'_' || (c < 0x10000 ? QChar(ushort(c)).isLetterOrNumber()
                                     : QChar::isLetterOrNumber(uint(c)));
}

TerminalSelection TerminalSelection::word(const TerminalScreen &screen, qint64 line, int column)
{
    const int at = int(line - screen.linesScrolledOff());
    int count = 0;
    const TerminalScreen::Cell *cells = screen.lineCells(at, &count);
    if (!cells || column < 0 || column >= count || !inWord(cells, column))
        return TerminalSelection();
    int first = column;
    while (first > 0 && inWord(cells, first - 1))
        --first;
    int last = column + 1;
    while (last < count && inWord(cells, last))
        ++last;
    return TerminalSelection(Mode::Stream, {line, first}, {line, last});
}

TerminalSelection TerminalSelection::line(const TerminalScreen &screen, qint64 line)
{
    const qint64 offset = screen.linesScrolledOff();
    int first = int(line - offset);
    while (first > -screen.scrollbackLines() && screen.lineWraps(first - 1))
        --first;
    int last = int(line - offset);
    while (last < screen.rows() - 1 && screen.lineWraps(last))
        ++last;
    // To the end of the row: the line break is part of it, as in xterm.
    return TerminalSelection(Mode::Stream, {offset + first, 0},
                             {offset + last, screen.columns()});
}

QPair<int, int> TerminalSelection::columnsOn(qint64 line, int columns) const
{
    if (selectionMode == Mode::Rect) {
        if (line < qMin(from.line, to.line) || line > qMax(from.line, to.line))
            return {0, 0};
        return {qMin(from.column, to.column), qMax(from.column, to.column)};
    }
    if (selectionMode == Mode::Stream) {
        const End start = before(to, from) ? to : from;
        const End end = before(to, from) ? from : to;
        if (line < start.line || line > end.line)
            return {0, 0};
        return {line == start.line ? start.column : 0, line == end.line ? end.column : columns};
    }
    return {0, 0};
}

bool TerminalSelection::touchesLines(qint64 first, qint64 last) const
{
    return !isEmpty() && qMin(from.line, to.line) <= last && qMax(from.line, to.line) >= first;
}

QString TerminalSelection::text(const TerminalScreen &screen) const
{
    if (isEmpty())
        return QString();
    const qint64 offset = screen.linesScrolledOff();
    const qint64 oldest = offset - screen.scrollbackLines();
    const qint64 first = qMax(oldest, qMin(from.line, to.line));
    const qint64 last = qMin(offset + screen.rows() - 1, qMax(from.line, to.line));
    QString joined;
    for (qint64 line = first; line <= last; ++line) {
        const int at = int(line - offset);
        const QPair<int, int> range = columnsOn(line, screen.columns());
        int count = 0;
        const TerminalScreen::Cell *cells = screen.lineCells(at, &count);
        // A line the terminal wrapped goes on without a break, blanks at its end included.
        const bool runsOn = selectionMode == Mode::Stream && screen.lineWraps(at);
        const int length = runsOn ? count : writtenLength(cells, count);
        for (int column = range.first; column < qMin(range.second, length); ++column)
            joined += TerminalScreen::cellText(cells[column]);
        // A stream that ends past the end of its last line's text takes in the line break,
        // as xterm's does.
        if (!runsOn && (line < last || (selectionMode == Mode::Stream && range.second > length)))
            joined += QLatin1Char('\n');
    }
    return joined;
}
