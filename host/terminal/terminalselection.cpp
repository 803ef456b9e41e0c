#include "terminalselection.h"

#include "terminalgrid.h"
#include "terminallines.h"

namespace {

bool before(const TerminalSelection::End &a, const TerminalSelection::End &b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

} // namespace

TerminalSelection TerminalSelection::word(const TerminalGrid &grid, qint64 line, int column)
{
    const QPair<int, int> columns =
        wordColumns(grid, int(line - grid.linesScrolledOff()), column);
    if (columns.first == columns.second)
        return TerminalSelection();
    return TerminalSelection(Mode::Stream, {line, columns.first}, {line, columns.second});
}

TerminalSelection TerminalSelection::line(const TerminalGrid &grid, qint64 line)
{
    const qint64 offset = grid.linesScrolledOff();
    const QPair<int, int> lines = wrappedLines(grid, int(line - offset));
    // Past the end of the row, so that the line break is part of it, as in xterm, even where
    // the text fills the row.
    return TerminalSelection(Mode::Stream, {offset + lines.first, 0},
                             {offset + lines.second, grid.columns() + 1});
}

TerminalSelection TerminalSelection::spanning(const TerminalSelection &from,
                                              const TerminalSelection &over)
{
    if (before(over.start(), from.start()))
        return TerminalSelection(Mode::Stream, from.end(), over.start());
    const End end = before(from.end(), over.end()) ? over.end() : from.end();
    return TerminalSelection(Mode::Stream, from.start(), end);
}

TerminalSelection::End TerminalSelection::start() const
{
    return before(to, from) ? to : from;
}

TerminalSelection::End TerminalSelection::end() const
{
    return before(to, from) ? from : to;
}

QPair<int, int> TerminalSelection::columnsOn(qint64 line, int columns) const
{
    if (selectionMode == Mode::Rect) {
        if (line < qMin(from.line, to.line) || line > qMax(from.line, to.line))
            return {0, 0};
        return {qMin(from.column, to.column), qMax(from.column, to.column)};
    }
    if (selectionMode == Mode::Stream) {
        const End first = start();
        const End last = end();
        if (line < first.line || line > last.line)
            return {0, 0};
        return {line == first.line ? first.column : 0, line == last.line ? last.column : columns};
    }
    return {0, 0};
}

bool TerminalSelection::touchesLines(qint64 first, qint64 last) const
{
    return !isEmpty() && qMin(from.line, to.line) <= last && qMax(from.line, to.line) >= first;
}

QString TerminalSelection::text(const TerminalGrid &grid) const
{
    if (isEmpty())
        return QString();
    const qint64 offset = grid.linesScrolledOff();
    const qint64 oldest = offset - grid.scrollbackLines();
    const qint64 first = qMax(oldest, qMin(from.line, to.line));
    const qint64 last = qMin(offset + grid.rows() - 1, qMax(from.line, to.line));
    QString joined;
    for (qint64 line = first; line <= last; ++line) {
        const int at = int(line - offset);
        const QPair<int, int> range = columnsOn(line, grid.columns());
        int count = 0;
        const TerminalCell *cells = lineCells(grid, at, &count);
        // A line the terminal wrapped goes on without a break, blanks at its end included.
        const bool runsOn = selectionMode == Mode::Stream && lineWraps(grid, at);
        const int length = runsOn ? count : writtenLength(cells, count);
        for (int column = range.first; column < qMin(range.second, length); ++column) {
            const TerminalCell &cell = cells[column];
            // Concealed text is copied as blanks, one for each character, as xterm does.
            if ((cell.attributes & TerminalCell::Concealed) && cell.ch != TerminalCell::WideTail)
                joined += QLatin1Char(' ');
            else
                joined += cellText(cell, grid.marks());
        }
        // A stream that ends past the end of its last line's text takes in the line break,
        // as xterm's does.
        if (!runsOn && (line < last || (selectionMode == Mode::Stream && range.second > length)))
            joined += QLatin1Char('\n');
    }
    return joined;
}
