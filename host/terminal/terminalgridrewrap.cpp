#include "terminalgrid.h"

namespace {

using Cell = TerminalGrid::Cell;
using Row = TerminalGrid::Row;

bool isEmpty(const Cell &cell)
{
    return cell.ch == 0 && cell.isBlank();
}

const Cell &cellAt(const Row &row, int column)
{
    static const Cell empty;
    return column < int(row.cells.size()) ? row.cells[size_t(column)] : empty;
}

// Lays a stream of cells out on rows of one width. Every row is counted, but only those in
// [keepFrom, keepTo) are stored, so that a count of them costs no memory whatever the widths.
class RowWriter
{
public:
    RowWriter(int width, qint64 keepFrom, qint64 keepTo)
        : width(width), keepFrom(keepFrom), keepTo(std::max(keepFrom, keepTo))
    {
        kept.resize(size_t(this->keepTo - keepFrom));
    }

    // Where the next cell goes on the row being written, as (row, column).
    qint64 row() const { return current; }
    int column() const { return at; }
    qint64 lastContent() const { return contentRow; }

    // A wide character takes its right half with it to the next row when it does not fit.
    void put(const Cell &cell, qint64 *row, int *column)
    {
        const bool wide = cell.wide && cell.ch != Cell::WideTail;
        const int span = wide ? 2 : 1;
        if (span > width) {
            // Narrower than a wide character: it is dropped, as a cut would drop it.
            *row = current;
            *column = at;
            return;
        }
        if (at + span > width)
            wrap();
        *row = current;
        *column = at;
        if (!isEmpty(cell)) {
            contentRow = current;
            if (Row *stored = keptRow(current)) {
                stored->cells[size_t(at)] = cell;
                if (wide) {
                    Cell tail = cell;
                    tail.ch = Cell::WideTail;
                    stored->cells[size_t(at + 1)] = tail;
                }
                stored->used = at + span;
            }
        }
        at += span;
    }
    // The program's line ends here.
    void endLine()
    {
        ++current;
        at = 0;
    }
    // A shell's mark, at the place its column came to.
    void mark(PromptMarks::Kind kind, qint64 row, int column)
    {
        if (Row *stored = keptRow(row))
            stored->prompt.set(kind, std::min(column, width - 1));
    }
    std::vector<Row> takeRows() { return std::move(kept); }

private:
    void wrap()
    {
        contentRow = current;
        if (Row *stored = keptRow(current))
            stored->wraps = true;
        ++current;
        at = 0;
    }
    Row *keptRow(qint64 index)
    {
        if (index < keepFrom || index >= keepTo)
            return nullptr;
        Row &stored = kept[size_t(index - keepFrom)];
        if (stored.cells.empty())
            stored.cells.resize(size_t(width));
        return &stored;
    }

    int width;
    qint64 keepFrom;
    qint64 keepTo;
    std::vector<Row> kept;
    qint64 current = 0;
    int at = 0;
    qint64 contentRow = -1;
};

// Where the pass over the old rows found the screen's top and the cursor.
struct Layout
{
    qint64 rows = 0; // all of them, the scrollback's included
    qint64 screenTop = 0; // where the old screen's first row begins
    qint64 cursorRow = 0;
    int cursorColumn = 0;
    bool pendingWrap = false;
    qint64 lastContent = -1;
};

} // namespace

// Two passes over the same rows: the first counts where everything goes, the second stores
// only the rows that stay, the screen and at most ScrollbackLimit lines above it.
int TerminalGrid::rewrapPrimary(int rows, int columns, Cursors &cursors)
{
    const int scrolled = scrollback.size();
    const int sources = scrolled + height;
    const auto source = [this, scrolled](int i) -> const Row & {
        return i < scrolled ? scrollback[i] : primaryRows[i - scrolled];
    };
    const int cursorSource = scrolled + (alternate() ? cursors.primary : cursors.shown);
    // A cursor waiting to wrap stands after its character.
    const int cursorColumn = cursors.column + (cursors.pendingWrap ? 1 : 0);

    const auto pass = [&](RowWriter &writer) {
        Layout layout;
        for (int i = 0; i < sources; ++i) {
            const Row &row = source(i);
            if (i == scrolled)
                layout.screenTop = writer.column() < columns ? writer.row() : writer.row() + 1;
            int length = row.used;
            if (row.wraps && i + 1 < sources) {
                length = width;
                // The empty last cell a wide character left when it went on to the next row.
                const Row &next = source(i + 1);
                if (isEmpty(cellAt(row, width - 1)) && cellAt(next, 0).wide)
                    length = width - 1;
            }
            qint64 placedRow = writer.row();
            int placedColumn = writer.column();
            bool cursorPlaced = false;
            // The shell's marks go with the cells they stand on, or as far past the line's end.
            const auto placeMarks = [&](int c, qint64 atRow, int atColumn) {
                for (int k = 0; k < PromptMarks::Kinds; ++k) {
                    const auto kind = PromptMarks::Kind(k);
                    if (row.prompt.has(kind) && row.prompt.column(kind) == c)
                        writer.mark(kind, atRow, atColumn);
                }
            };
            for (int c = 0; c < length; ++c) {
                const Cell &cell = cellAt(row, c);
                if (cell.ch == Cell::WideTail) {
                    if (i == cursorSource && c == cursorColumn) {
                        layout.cursorRow = placedRow;
                        layout.cursorColumn = std::min(placedColumn + 1, columns - 1);
                        cursorPlaced = true;
                    }
                    if (!row.prompt.isEmpty())
                        placeMarks(c, placedRow, placedColumn + 1);
                    continue;
                }
                writer.put(cell, &placedRow, &placedColumn);
                if (i == cursorSource && c == cursorColumn) {
                    layout.cursorRow = placedRow;
                    layout.cursorColumn = placedColumn;
                    cursorPlaced = true;
                }
                if (!row.prompt.isEmpty())
                    placeMarks(c, placedRow, placedColumn);
            }
            for (int k = 0; k < PromptMarks::Kinds && !row.prompt.isEmpty(); ++k) {
                const auto kind = PromptMarks::Kind(k);
                if (row.prompt.has(kind) && row.prompt.column(kind) >= length)
                    writer.mark(kind, writer.row(),
                                writer.column() + (row.prompt.column(kind) - length));
            }
            if (i == cursorSource && !cursorPlaced) {
                // After the line's last cell: as far past it as the cursor was.
                const int column = writer.column() + (cursorColumn - length);
                layout.cursorRow = writer.row();
                layout.pendingWrap = column == columns && cursorColumn == length;
                layout.cursorColumn = std::min(column, columns - 1);
            }
            if (!row.wraps || i + 1 == sources)
                writer.endLine();
        }
        if (sources == scrolled)
            layout.screenTop = writer.row();
        layout.rows = writer.row();
        layout.lastContent = writer.lastContent();
        return layout;
    };

    RowWriter counter(columns, 0, 0);
    const Layout layout = pass(counter);
    // The old screen's top stays on top when it can; the cursor's line stays on the screen, and
    // text below the cursor pushes lines into the scrollback rather than being cut.
    qint64 start = layout.screenTop;
    if (layout.cursorRow >= start + rows)
        start = layout.cursorRow - rows + 1;
    else if (layout.lastContent >= start + rows)
        start = std::min(layout.lastContent - rows + 1, layout.cursorRow);
    if (start + rows > layout.rows)
        start = std::max<qint64>(0, layout.rows - rows);
    const qint64 keepFrom = std::max<qint64>(0, start - ScrollbackLimit);
    RowWriter writer(columns, keepFrom, start + rows);
    pass(writer);
    std::vector<Row> kept = writer.takeRows();

    scrollback.clear();
    const int above = int(start - keepFrom);
    for (int i = 0; i < above; ++i) {
        Row &line = kept[size_t(i)];
        int length = line.used;
        while (length > 0 && line.cells[size_t(length - 1)].isBlank())
            --length;
        line.cells.resize(size_t(length));
        line.cells.shrink_to_fit();
        line.used = length;
        scrollback.pushBack() = std::move(line);
    }
    std::vector<Row> screen(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        if (above + r < int(kept.size()))
            screen[size_t(r)] = std::move(kept[size_t(above + r)]);
        screen[size_t(r)].cells.resize(size_t(columns));
    }
    primaryRows = Rows(std::move(screen));
    pushedTotal = std::max<qint64>(scrollback.size(), pushedTotal + scrollback.size() - scrolled);
    // Every line may have moved: nothing selected stays where it was.
    damagedFrom = std::min(damagedFrom, pushedTotal - scrollback.size());
    damagedTo = std::max(damagedTo, pushedTotal + rows - 1);

    const int cursorRow = int(layout.cursorRow - start);
    cursors.column = layout.cursorColumn;
    cursors.pendingWrap = layout.pendingWrap;
    if (alternate()) {
        cursors.primary = cursorRow;
        return 0;
    }
    return cursorRow - cursors.shown;
}
