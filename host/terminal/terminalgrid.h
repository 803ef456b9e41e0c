#pragma once

#include "promptmarks.h"
#include "terminalcell.h"
#include "terminallinks.h"
#include "terminalmarks.h"

#include <algorithm>
#include <initializer_list>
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
        PromptMarks prompt; // a shell's marks, which go with the line's text
    };
    // Where the cursors are when the size changes, and where they are after it.
    struct Cursors
    {
        int shown = 0; // the row of the cursor on the screen shown
        // While the alternate screen is shown: the row the primary screen's cursor was saved
        // on when it was left, and the row that cursor's line is on now.
        int savedPrimary = 0;
        int primary = 0;
        // The primary screen's cursor column (of the cursor shown while the primary screen is
        // shown), and whether it waits to wrap: a re-wrap moves it with its character.
        int column = 0;
        bool pendingWrap = false;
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

    // terminalgridrect.cpp: the rectangle operations. Each cuts its rectangle to the screen
    // and, where an edge of it cuts a wide character, blanks the half outside, so that no half
    // is left alone.
    struct Rect
    {
        int top = 0;
        int left = 0;
        int bottom = 0; // past the last row
        int right = 0; // past the last column
        bool isEmpty() const { return top >= bottom || left >= right; }
    };
    Rect clip(Rect area) const;
    // fill with its character, colours and attributes in every cell.
    void fillRect(Rect area, const Cell &fill);
    // Blanks the cells to blank's colours but those with any of the attribute bits spare.
    void eraseRect(Rect area, const Cell &blank, quint16 spare);
    // Takes the characters out of the cells, their colours and attributes kept, but of those
    // with any of the attribute bits spare.
    void clearCharacters(Rect area, quint16 spare);
    // The columns move right (count > 0) or left by count within the area; those left behind
    // blank to blank's colours.
    void shiftColumns(Rect area, int count, const Cell &blank);
    // Clears, then sets, then toggles attribute bits (Underline with the single style) in the
    // cells of the area, or with stream in those from its top left to its bottom right cell
    // as text runs. A wide character changes whole.
    void changeAttributes(Rect area, bool stream, quint16 clear, quint16 set, quint16 toggle);
    void clearScrollback();
    // A lower screen sends its top lines to the scrollback as far as it takes to keep the
    // cursor's line, and a higher one takes lines back from the scrollback. Another width
    // re-wraps the primary screen's and the scrollback's lines that the terminal wrapped (not
    // those the program ended), the cursor with its character; the alternate screen's lines
    // are cut or padded, as in xterm. Returns how many rows the shown cursor moved down.
    int resize(int rows, int columns, Cursors &cursors);

    // The combining marks of this grid's cells.
    const TerminalMarks &marks() const { return cellMarks; }
    // The combining field of a cell after mark is added to it. When the table is full, the
    // sequences no cell holds any more are forgotten first, at most once in SweepInterval
    // marks, so that a program that fills it cannot make every mark cost a look at every cell.
    char32_t addMark(char32_t combining, char32_t mark);
    static constexpr int SweepInterval = TerminalMarks::Capacity / 4;

    // The hyperlinks of this grid's cells.
    const TerminalLinks &links() const { return cellLinks; }
    // The index of a new link (TerminalLinks::add). When the table is full, the links no cell
    // and none of kept (the pens of cursors) holds are forgotten first, at most once in
    // LinkSweepInterval links, so that a million links cost a bounded table and a bounded
    // number of looks at every cell.
    quint16 addLink(std::string_view id, std::string_view target,
                    std::initializer_list<quint16> kept);
    static constexpr int LinkSweepInterval = TerminalLinks::Capacity / 4;

    void damage(int fromRow, int toRow)
    {
        damagedFrom = std::min(damagedFrom, pushedTotal + fromRow);
        damagedTo = std::max(damagedTo, pushedTotal + toRow);
    }
    // The absolute lines changed since the last call; false when none.
    bool takeDamage(qint64 *from, qint64 *to);

private:
    using Rows = TerminalRing<Row>;

    void blank(Row &row, int from, int to, const Cell &blank, quint16 spare);
    void splitWide(Row &row, int left, int right);
    void pushLine(const Row &row);
    Row takeBackLine();
    static void cutRow(Row &row, int columns);
    int resizeRing(std::vector<Row> &ring, bool primary, int rows, Cursors &cursors);
    int dropRows(std::vector<Row> &ring, bool primary, int rows, int cursorRow);
    int addRows(std::vector<Row> &ring, bool primary, int rows, const Cursors &cursors);
    // terminalgridrewrap.cpp
    int rewrapPrimary(int rows, int columns, Cursors &cursors);
    void forgetUnusedMarks();
    void forgetUnusedLinks(std::initializer_list<quint16> kept);

    int height;
    int width;
    Rows primaryRows;
    Rows alternateRows;
    Rows *shown = &primaryRows;
    TerminalRing<Row> scrollback{ScrollbackLimit};
    qint64 pushedTotal = 0;
    TerminalMarks cellMarks;
    int marksSinceSweep = SweepInterval;
    TerminalLinks cellLinks;
    int linksSinceSweep = LinkSweepInterval;
    qint64 damagedFrom = std::numeric_limits<qint64>::max();
    qint64 damagedTo = std::numeric_limits<qint64>::min();
};
