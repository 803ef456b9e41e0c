#pragma once

#include "terminalcell.h"
#include "terminalmarks.h"

#include <algorithm>
#include <limits>
#include <vector>

// A ring buffer of fixed capacity: element i is storage[index(i)], so dropping the oldest
// element or rotating the whole ring moves nothing.
template <typename T>
class TerminalRing
{
public:
    explicit TerminalRing(int capacity = 0) : storage(size_t(std::max(0, capacity))) {}
    // A full ring of these elements, in this order.
    explicit TerminalRing(std::vector<T> &&elements)
        : storage(std::move(elements)), count(int(storage.size()))
    {
    }

    int capacity() const { return int(storage.size()); }
    int size() const { return count; }
    bool isFull() const { return count == capacity(); }

    T &operator[](int i) { return storage[index(i)]; }
    const T &operator[](int i) const { return storage[index(i)]; }

    // A slot after the last element; when the ring is full, the oldest element's slot, as it
    // was, for the caller to overwrite (its storage is reused).
    T &pushBack()
    {
        if (count < capacity())
            return storage[index(count++)];
        T &oldest = storage[size_t(first)];
        first = int(index(1));
        return oldest;
    }
    T takeBack()
    {
        T last = std::move(storage[index(count - 1)]);
        storage[index(count - 1)] = T();
        --count;
        return last;
    }
    // In a full ring, the first n elements become the last ones (n may be negative).
    void turn(int n)
    {
        const int size = capacity();
        if (size > 0)
            first = ((first + n) % size + size) % size;
    }
    // The elements in order, leaving the ring without storage.
    std::vector<T> takeAll()
    {
        std::rotate(storage.begin(), storage.begin() + first, storage.end());
        storage.resize(size_t(count));
        first = 0;
        count = 0;
        return std::move(storage);
    }
    void clear()
    {
        for (T &slot : storage)
            slot = T();
        first = 0;
        count = 0;
    }

private:
    size_t index(int i) const
    {
        const int slot = first + i;
        return size_t(slot >= capacity() ? slot - capacity() : slot);
    }

    std::vector<T> storage;
    int first = 0;
    int count = 0;
};

// The cells of a terminal: the primary and the alternate screen, the primary's scrollback and
// which lines changed. Screen lines are 0 to rows() - 1, the scrollback's -1 (the newest) down
// to -scrollbackLines(). Every operation is clamped to the screen: whatever of a rectangle lies
// outside it is cut off, never copied or written.
class TerminalGrid
{
public:
    static constexpr int ScrollbackLimit = 10000;
    static constexpr int MaximumSize = 1000;
    using Cell = TerminalCell;
    struct Row
    {
        std::vector<Cell> cells;
        int used = 0; // cells from here on are empty
        bool wraps = false; // the text goes on on the next line
    };
    // Where the cursors are when the size changes, and where they are after it.
    struct Cursors
    {
        int shown = 0; // the row of the cursor on the screen shown
        // While the alternate screen is shown: the row the primary screen's cursor was saved
        // on when it was left, and the row that cursor's line is on now.
        int savedPrimary = 0;
        int primary = 0;
    };

    TerminalGrid(int rows, int columns);

    int rows() const { return height; }
    int columns() const { return width; }
    int scrollbackLines() const { return scrollback.size(); }
    // Every line that ever went into the scrollback, also those it dropped since.
    qint64 linesScrolledOff() const { return pushedTotal; }

    // A row of the screen shown, clamped to the screen.
    Row &row(int row) { return (*shown)[std::clamp(row, 0, height - 1)]; }
    const Row &row(int row) const { return (*shown)[std::clamp(row, 0, height - 1)]; }
    // A line of the screen shown or of the scrollback; null for a line that is not there.
    const Row *line(int line) const;

    bool alternate() const { return shown == &alternateRows; }
    void setAlternate(bool on) { shown = on ? &alternateRows : &primaryRows; }

    // Blanks the cells [left, right) of the rows [top, bottom) to blank's colours, the
    // protected ones kept when keepProtected.
    void erase(int top, int bottom, int left, int right, const Cell &blank, bool keepProtected);
    // The rows [top, bottom) move up (count > 0) or down by count; the rows left behind are
    // blank. With intoScrollback, lines leaving row 0 of the primary screen go to the
    // scrollback.
    void scroll(int top, int bottom, int count, const Cell &blank, bool intoScrollback);
    // The same within the columns [left, right) of those rows; a wide character cut by either
    // side is blanked first, and nothing goes to the scrollback.
    void scrollColumns(int top, int bottom, int left, int right, int count, const Cell &blank);
    // Copies the rectangle of rows x columns cells at (fromRow, fromColumn) to (toRow,
    // toColumn); the parts that would come from or go to outside the screen are cut off.
    void copyRect(int toRow, int toColumn, int fromRow, int fromColumn, int rows, int columns);
    void clearScrollback();
    // No reflow: a narrower screen cuts its lines, a lower one sends its top lines to the
    // scrollback as far as it takes to keep the cursor's line, and a higher one takes lines
    // back from the scrollback. Returns how many rows the shown cursor's line moved down.
    int resize(int rows, int columns, Cursors &cursors);

    // The combining marks of this grid's cells.
    const TerminalMarks &marks() const { return cellMarks; }
    // The combining field of a cell after mark is added to it. When the table is full, the
    // sequences no cell holds any more are forgotten first, at most once in SweepInterval
    // marks, so that a program that fills it cannot make every mark cost a look at every cell.
    char32_t addMark(char32_t combining, char32_t mark);
    static constexpr int SweepInterval = TerminalMarks::Capacity / 4;

    void damage(int fromRow, int toRow)
    {
        damagedFrom = std::min(damagedFrom, pushedTotal + fromRow);
        damagedTo = std::max(damagedTo, pushedTotal + toRow);
    }
    // The absolute lines changed since the last call; false when none.
    bool takeDamage(qint64 *from, qint64 *to);

private:
    using Rows = TerminalRing<Row>;

    void blank(Row &row, int from, int to, const Cell &blank, bool keepProtected);
    void pushLine(const Row &row);
    Row takeBackLine();
    static void cutRow(Row &row, int columns);
    int resizeRing(std::vector<Row> &ring, bool primary, int rows, Cursors &cursors);
    int dropRows(std::vector<Row> &ring, bool primary, int rows, int cursorRow);
    int addRows(std::vector<Row> &ring, bool primary, int rows, const Cursors &cursors);
    void forgetUnusedMarks();

    int height;
    int width;
    Rows primaryRows;
    Rows alternateRows;
    Rows *shown = &primaryRows;
    TerminalRing<Row> scrollback{ScrollbackLimit};
    qint64 pushedTotal = 0;
    TerminalMarks cellMarks;
    int marksSinceSweep = SweepInterval;
    qint64 damagedFrom = std::numeric_limits<qint64>::max();
    qint64 damagedTo = std::numeric_limits<qint64>::min();
};
