#include "terminallines.h"

#include "terminalgrid.h"
#include "terminalmarks.h"

#include <QChar>

namespace {

// The right half of a wide character belongs to its left half.
bool inWord(const TerminalCell *cells, int column)
{
    // A tail cell holds a marker instead of a character, so the cell to its left decides.
    if (cells[column].ch == TerminalCell::WideTail)
        return column > 0 && isWordCharacter(cells[column - 1].ch);
    return isWordCharacter(cells[column].ch);
}

} // namespace

const TerminalCell *lineCells(const TerminalGrid &grid, int line, int *count)
{
    const TerminalGrid::Row *row = grid.line(line);
    *count = row ? row->used : 0;
    return row ? row->cells.data() : nullptr;
}

int lineLength(const TerminalGrid &grid, int line)
{
    int count = 0;
    const TerminalCell *cells = lineCells(grid, line, &count);
    // A missing line has count 0, so the null pointer is never read.
    while (count > 0 && (cells[count - 1].ch == 0 || cells[count - 1].ch == U' '))
        --count;
    return count;
}

// xterm's selection keeps the spaces a program wrote at the end of a line, not the cells it
// erased or never wrote.
int writtenLength(const TerminalCell *cells, int count)
{
    while (count > 0 && cells[count - 1].ch == 0)
        --count;
    return count;
}

bool lineWraps(const TerminalGrid &grid, int line)
{
    const TerminalGrid::Row *row = grid.line(line);
    return row && row->wraps;
}

QString cellText(const TerminalCell &cell, const TerminalMarks &marks)
{
    if (cell.ch == TerminalCell::WideTail)
        return QString();
    // An unwritten cell holds 0, which would otherwise put a null character into the string.
    char32_t text[1 + TerminalMarks::PerCell] = {cell.ch ? cell.ch : U' '};
    const int count = marks.read(cell.combining, text + 1);
    return QString::fromUcs4(text, 1 + count);
}

QString lineText(const TerminalGrid &grid, int line, int from, int to)
{
    int count = 0;
    const TerminalCell *cells = lineCells(grid, line, &count);
    // Also brings to down to 0 for a missing line, so the loop does not touch null cells.
    to = qMin(to, lineLength(grid, line));
    QString result;
    for (int c = qMax(0, from); c < to; ++c)
        result += cellText(cells[c], grid.marks());
    return result;
}

bool isWordCharacter(char32_t c)
{
    // QChar holds one UTF-16 unit, so characters above 0xFFFF need the static overload.
    return c == U'_' || (c < 0x10000 ? QChar(ushort(c)).isLetterOrNumber()
                                     : QChar::isLetterOrNumber(uint(c)));
}

// In "foo bar", column 5 gives {4, 7} and column 3, the space, gives {0, 0}.
QPair<int, int> wordColumns(const TerminalGrid &grid, int line, int column)
{
    int count = 0;
    const TerminalCell *cells = lineCells(grid, line, &count);
    if (!cells || column < 0 || column >= count || !inWord(cells, column))
        return {0, 0};
    int first = column;
    while (first > 0 && inWord(cells, first - 1))
        --first;
    int last = column + 1;
    while (last < count && inWord(cells, last))
        ++last;
    return {first, last};
}

QPair<int, int> wrappedLines(const TerminalGrid &grid, int line)
{
    int first = line;
    while (first > -grid.scrollbackLines() && lineWraps(grid, first - 1))
        --first;
    int last = line;
    while (last < grid.rows() - 1 && lineWraps(grid, last))
        ++last;
    return {first, last};
}
