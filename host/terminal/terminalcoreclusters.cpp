#include "terminalcore.h"

#include "charwidth.h"

// A flag, a skin tone or a ZWJ sequence shows as one character in two columns: its first code
// point's cell, the others its marks, as the grapheme clusters of UAX #29 group them (rules
// GB9, GB11, GB12 and GB13, and only for these three kinds). Only right after the character
// before it was printed, so that nothing joins a character the cursor moved back to.
bool TerminalCore::joinCluster(char32_t c)
{
    const bool indicator = isRegionalIndicator(c);
    const bool modifier = isEmojiModifier(c);
    if (lastGraphic == 0 || (!indicator && !modifier && !isPictographic(c)))
        return false;
    int column = cursor.pendingWrap ? cursor.column : cursor.column - 1;
    if (column < 0)
        return false;
    TerminalGrid::Row &row = cells.row(cursor.row);
    if (row.cells[size_t(column)].ch == Cell::WideTail && column > 0)
        --column;
    const Cell &cell = row.cells[size_t(column)];
    char32_t marks[TerminalMarks::PerCell];
    const int count = cells.marks().read(cell.combining, marks);
    if (count >= TerminalMarks::PerCell)
        return false;
    bool joins = false;
    if (indicator)
        joins = isRegionalIndicator(cell.ch) && count == 0; // the second of a pair
    else if (cell.wide && isPictographic(cell.ch))
        joins = modifier || (count > 0 && marks[count - 1] == ZeroWidthJoiner);
    if (!joins)
        return false;
    row.cells[size_t(column)].combining = cells.addMark(cell.combining, c);
    if (!row.cells[size_t(column)].wide)
        widenCluster(column);
    cells.damage(cursor.row, cursor.row);
    return true;
}

// A flag's first indicator took one column; the pair takes two, on the next line when the
// first was at the last column, as a wide character would.
void TerminalCore::widenCluster(int column)
{
    const int columns = cells.columns();
    if (columns < 2)
        return;
    TerminalGrid::Row *row = &cells.row(cursor.row);
    Cell cell = row->cells[size_t(column)];
    if (column + 1 >= columns) {
        if (!mode.autowrap)
            return;
        row->cells[size_t(column)] = Cell();
        cursor.column = columns - 1;
        wrapNow();
        row = &cells.row(cursor.row);
        column = 0;
        if (mode.insert)
            insertCharacters(2);
        clearWideAt(*row, 0);
    } else if (mode.insert) {
        insertCharacters(1);
    }
    clearWideAt(*row, column + 1);
    clearTailAt(*row, column + 2);
    cell.wide = true;
    row->cells[size_t(column)] = cell;
    Cell tail = cell;
    tail.ch = Cell::WideTail;
    row->cells[size_t(column + 1)] = tail;
    row->used = std::max(row->used, column + 2);
    cells.damage(cursor.row, cursor.row);
    if (column + 2 < columns) {
        cursor.column = column + 2;
        cursor.pendingWrap = false;
    } else {
        cursor.column = columns - 1;
        cursor.pendingWrap = mode.autowrap;
    }
}
