#include "terminalgrid.h"

#include <cstring>
#include <unordered_set>

namespace {

std::vector<TerminalGrid::Row> blankRows(int rows, int columns)
{
    std::vector<TerminalGrid::Row> result(static_cast<size_t>(rows));
    for (TerminalGrid::Row &row : result)
        row.cells.resize(size_t(columns));
    return result;
}

} // namespace

TerminalGrid::TerminalGrid(int rows, int columns)
    : height(std::clamp(rows, 1, MaximumSize)),
      width(std::clamp(columns, 1, MaximumSize)),
      primaryRows(blankRows(height, width)),
      alternateRows(blankRows(height, width))
{
}

const TerminalGrid::Row *TerminalGrid::line(int line) const
{
    if (line >= 0 && line < height)
        return &(*shown)[line];
    if (line < 0 && line >= -scrollback.size())
        return &scrollback[scrollback.size() + line];
    return nullptr;
}

void TerminalGrid::blank(Row &row, int from, int to, const Cell &blank, quint16 spare)
{
    if (from >= to)
        return;
    if (from == 0 && to >= width) {
        row.wraps = false;
        row.prompt = PromptMarks();
    }
    Cell empty;
    empty.foreground = blank.foreground;
    empty.background = blank.background;
    const bool coloured = !empty.isBlank();
    if (!coloured)
        to = std::min(to, std::max(row.used, from)); // the rest is empty already
    // A row without spared cells clears as fast as any.
    if (spare && std::none_of(row.cells.begin() + from, row.cells.begin() + to,
                              [spare](const Cell &cell) { return cell.attributes & spare; }))
        spare = 0;
    if (!spare) {
        if (empty.foreground == TerminalColour() && empty.background == TerminalColour())
            std::memset(static_cast<void *>(row.cells.data() + from), 0,
                        sizeof(Cell) * size_t(to - from));
        else
            std::fill(row.cells.begin() + from, row.cells.begin() + to, empty);
    } else {
        for (int c = from; c < to; ++c) {
            Cell &cell = row.cells[size_t(c)];
            if (!(cell.attributes & spare))
                cell = empty;
        }
    }
    if (coloured)
        row.used = std::max(row.used, to);
    else if (to >= row.used && !spare)
        row.used = from;
}

void TerminalGrid::erase(int top, int bottom, int left, int right, const Cell &blankCell,
                         bool keepProtected)
{
    top = std::max(0, top);
    bottom = std::min(bottom, height);
    left = std::max(0, left);
    right = std::min(right, width);
    if (top >= bottom || left >= right)
        return;
    for (int r = top; r < bottom; ++r)
        blank((*shown)[r], left, right, blankCell, keepProtected ? Cell::Protected : 0);
    damage(top, bottom - 1);
}

void TerminalGrid::scroll(int top, int bottom, int count, const Cell &blankCell,
                          bool intoScrollback)
{
    top = std::max(0, top);
    bottom = std::min(bottom, height);
    const int span = bottom - top;
    if (span <= 0 || count == 0)
        return;
    const bool up = count > 0;
    count = std::min(std::abs(count), span);
    if (up && intoScrollback && top == 0 && !alternate()) {
        for (int i = 0; i < count; ++i)
            pushLine((*shown)[i]);
    }
    if (span == height) {
        // The lines keep their text; they only move on the screen.
        shown->turn(up ? count : -count);
    } else if (height - span + count < span) {
        // A region with few rows outside it: the whole ring turns, then the rows outside the
        // region and those that left it are put back in place, which moves those few rows
        // rather than every row of the region.
        damage(top, bottom - 1);
        shown->turn(up ? count : -count);
        // The rows from the region's end round to its start (those outside it and the count
        // rows the turn moved past an edge), in ring order; up: they start count rows before
        // bottom, and their last count rows must come first; down: they start at bottom, and
        // their first count rows must go last.
        const int length = height - span + count;
        const int start = up ? bottom - count : bottom;
        const auto at = [this, start](int k) -> Row & {
            const int r = start + k;
            return (*shown)[r >= height ? r - height : r];
        };
        const auto reverse = [&at](int from, int to) {
            for (--to; from < to; ++from, --to)
                std::swap(at(from), at(to));
        };
        const int split = up ? length - count : count;
        reverse(0, split);
        reverse(split, length);
        reverse(0, length);
    } else if (up) {
        damage(top, bottom - 1);
        // Swapping each row with the one count below it leaves the kept rows in order and
        // the rows that left at the bottom, to be blanked.
        for (int r = top; r + count < bottom; ++r)
            std::swap((*shown)[r], (*shown)[r + count]);
    } else {
        damage(top, bottom - 1);
        for (int r = bottom - 1; r - count >= top; --r)
            std::swap((*shown)[r], (*shown)[r - count]);
    }
    const int clearFrom = up ? bottom - count : top;
    for (int r = clearFrom; r < clearFrom + count; ++r)
        blank((*shown)[r], 0, width, blankCell, 0);
}

void TerminalGrid::scrollColumns(int top, int bottom, int left, int right, int count,
                                 const Cell &blankCell)
{
    top = std::max(0, top);
    bottom = std::min(bottom, height);
    left = std::max(0, left);
    right = std::min(right, width);
    const int span = bottom - top;
    if (span <= 0 || left >= right || count == 0)
        return;
    const bool up = count > 0;
    count = std::min(std::abs(count), span);
    for (int r = top; r < bottom; ++r) {
        Row &row = (*shown)[r];
        for (const int edge : {left, right}) {
            if (edge > 0 && edge < width && row.cells[size_t(edge)].ch == Cell::WideTail) {
                row.cells[size_t(edge - 1)] = Cell();
                row.cells[size_t(edge)] = Cell();
            }
        }
    }
    const auto move = [this, left, right](int to, int from) {
        Row &target = (*shown)[to];
        const Row &source = (*shown)[from];
        std::copy(source.cells.begin() + left, source.cells.begin() + right,
                  target.cells.begin() + left);
        target.used = std::max(target.used, std::min(right, std::max(left, source.used)));
    };
    if (up) {
        for (int r = top; r + count < bottom; ++r)
            move(r, r + count);
    } else {
        for (int r = bottom - 1; r - count >= top; --r)
            move(r, r - count);
    }
    const int clearFrom = up ? bottom - count : top;
    for (int r = clearFrom; r < clearFrom + count; ++r)
        blank((*shown)[r], left, right, blankCell, false);
    damage(top, bottom - 1);
}

void TerminalGrid::copyRect(int toRow, int toColumn, int fromRow, int fromColumn, int rows,
                            int columns)
{
    // Cut the rectangle to where both its source and its destination are on the screen.
    const auto cut = [](int &to, int &from, int &length, int limit) {
        const int before = std::max({0, -to, -from});
        to += before;
        from += before;
        length = std::min({length - before, limit - to, limit - from});
    };
    cut(toRow, fromRow, rows, height);
    cut(toColumn, fromColumn, columns, width);
    if (rows <= 0 || columns <= 0)
        return;
    std::vector<Cell> copy(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r) {
        const Row &row = (*shown)[fromRow + r];
        std::copy_n(row.cells.begin() + fromColumn, columns,
                    copy.begin() + std::ptrdiff_t(r) * columns);
    }
    for (int r = 0; r < rows; ++r) {
        Row &row = (*shown)[toRow + r];
        splitWide(row, toColumn, toColumn + columns);
        std::copy_n(copy.begin() + std::ptrdiff_t(r) * columns, columns,
                    row.cells.begin() + toColumn);
        // The halves whose other half the source's edges cut off.
        Cell &first = row.cells[size_t(toColumn)];
        if (first.ch == Cell::WideTail)
            first = Cell();
        Cell &last = row.cells[size_t(toColumn + columns - 1)];
        if (last.wide && last.ch != Cell::WideTail)
            last = Cell();
        row.used = std::max(row.used, toColumn + columns);
    }
    damage(toRow, toRow + rows - 1);
}

void TerminalGrid::pushLine(const Row &row)
{
    int length = std::min(row.used, int(row.cells.size()));
    while (length > 0 && row.cells[size_t(length - 1)].isBlank())
        --length;
    Row &line = scrollback.pushBack();
    line.wraps = row.wraps;
    line.prompt = row.prompt;
    // Copied as bytes: assign() copies a cell at a time, since a cell's default members keep
    // it from being a trivial type.
    line.cells.resize(size_t(length));
    if (length > 0) // an empty line's storage may be null, which memcpy must not be given
        std::memcpy(static_cast<void *>(line.cells.data()), row.cells.data(),
                    sizeof(Cell) * size_t(length));
    line.used = length;
    // Storage stays bounded even after a burst of very wide lines.
    if (line.cells.capacity() > 2 * size_t(length) + 256)
        line.cells.shrink_to_fit();
    ++pushedTotal;
}

// The most recent line of the scrollback, or a blank line when it has none.
TerminalGrid::Row TerminalGrid::takeBackLine()
{
    if (scrollback.size() == 0)
        return Row();
    --pushedTotal;
    return scrollback.takeBack();
}

void TerminalGrid::clearScrollback()
{
    scrollback.clear();
}

int TerminalGrid::resize(int rows, int columns, Cursors &cursors)
{
    rows = std::clamp(rows, 1, MaximumSize);
    columns = std::clamp(columns, 1, MaximumSize);
    const bool onAlternate = alternate();
    std::vector<Row> secondary = alternateRows.takeAll();
    int shift = 0;
    if (columns != width) {
        shift = rewrapPrimary(rows, columns, cursors);
    } else {
        std::vector<Row> primary = primaryRows.takeAll();
        shift = resizeRing(primary, true, rows, cursors);
        for (Row &row : primary)
            cutRow(row, columns);
        primaryRows = Rows(std::move(primary));
    }
    const int alternateShift = resizeRing(secondary, false, rows, cursors);
    for (Row &row : secondary)
        cutRow(row, columns);
    alternateRows = Rows(std::move(secondary));
    height = rows;
    width = columns;
    setAlternate(onAlternate);
    return onAlternate ? alternateShift : shift;
}

void TerminalGrid::cutRow(Row &row, int columns)
{
    const bool cut = row.used > columns;
    row.cells.resize(size_t(columns));
    row.used = std::min(row.used, columns);
    // A wide character whose right half was cut off.
    Cell &last = row.cells[size_t(columns - 1)];
    if (cut && last.ch != Cell::WideTail && last.wide)
        last = Cell();
}

// While the alternate screen is shown, the primary screen's cursor stays where it was saved,
// clamped to the screen. So the primary screen's lines move to match: its cursor's line ends
// up on the saved row, or on the last row when the screen is lower than that.
int TerminalGrid::resizeRing(std::vector<Row> &ring, bool primary, int rows, Cursors &cursors)
{
    const bool current = primary != alternate();
    const bool hiddenPrimary = primary && !current;
    const int cursorRow = hiddenPrimary ? cursors.primary : current ? cursors.shown : 0;
    int moved = 0; // how far the cursor's line goes down
    if (rows < height) {
        moved = -dropRows(ring, primary, rows, cursorRow);
    } else if (rows > height) {
        moved = addRows(ring, primary, rows, cursors);
    }
    ring.resize(size_t(rows));
    if (hiddenPrimary)
        cursors.primary = std::clamp(cursorRow + moved, 0, rows - 1);
    return moved;
}

// Lines off the top, at most as many as keep the cursor's line on the screen; blank lines
// below the cursor go first. Returns how many left at the top.
int TerminalGrid::dropRows(std::vector<Row> &ring, bool primary, int rows, int cursorRow)
{
    int drop = height - rows;
    int fromTop;
    if (primary && alternate()) {
        fromTop = std::max(0, cursorRow + 1 - rows);
    } else {
        int below = height - 1;
        int blankBelow = 0;
        while (blankBelow < drop && below > cursorRow && ring[size_t(below)].used == 0) {
            --below;
            ++blankBelow;
        }
        fromTop = std::min(drop - blankBelow, std::max(0, cursorRow));
    }
    fromTop = std::min(fromTop, drop);
    if (primary) {
        for (int i = 0; i < fromTop; ++i)
            pushLine(ring[size_t(i)]);
    }
    ring.erase(ring.begin(), ring.begin() + fromTop);
    drop -= fromTop;
    ring.resize(ring.size() - size_t(drop)); // the rest off the bottom
    return fromTop;
}

// Lines back from the scrollback on top: on the primary screen shown, as many as it has; on
// the hidden primary screen, as many as bring the cursor's line back to its saved row.
// Returns how many came back.
int TerminalGrid::addRows(std::vector<Row> &ring, bool primary, int rows, const Cursors &cursors)
{
    const int add = rows - height;
    int back = 0;
    if (primary && !alternate())
        back = std::min(add, scrollback.size());
    else if (primary)
        back = std::max(0, std::min(cursors.savedPrimary, rows - 1) - cursors.primary);
    for (int i = 0; i < back; ++i)
        ring.insert(ring.begin(), takeBackLine());
    return back;
}

char32_t TerminalGrid::addMark(char32_t combining, char32_t mark)
{
    if (marksSinceSweep < SweepInterval)
        ++marksSinceSweep;
    else if (cellMarks.isFull())
        forgetUnusedMarks();
    return cellMarks.add(combining, mark);
}

void TerminalGrid::forgetUnusedMarks()
{
    marksSinceSweep = 0;
    std::unordered_set<char32_t> used;
    const auto collect = [&used](const Row &row) {
        for (const Cell &cell : row.cells) {
            if (TerminalMarks::isKey(cell.combining))
                used.insert(cell.combining);
        }
    };
    for (const Rows *rows : {&primaryRows, &alternateRows, &scrollback}) {
        for (int i = 0; i < rows->size(); ++i)
            collect((*rows)[i]);
    }
    cellMarks.forgetUnless([&used](char32_t key) { return used.count(key) > 0; });
}

quint16 TerminalGrid::addLink(std::string_view id, std::string_view target,
                              std::initializer_list<quint16> kept)
{
    if (linksSinceSweep < LinkSweepInterval)
        ++linksSinceSweep;
    else if (cellLinks.isFull())
        forgetUnusedLinks(kept);
    return cellLinks.add(id, target);
}

// The links no cell holds are forgotten; when more than half the table would stay in use, the
// links last seen longest ago are taken off their cells too (they leave those cells plain
// text), so that new links keep working while the scrollback fills with old ones.
void TerminalGrid::forgetUnusedLinks(std::initializer_list<quint16> kept)
{
    linksSinceSweep = 0;
    constexpr int Keep = TerminalLinks::Capacity / 2;
    constexpr int Kept = std::numeric_limits<int>::max();
    // For each link in use, the last row it is on, counting from the oldest; -1 unused.
    std::vector<int> newest(size_t(TerminalLinks::Capacity), -1);
    const Rows *const order[] = {&scrollback, &alternateRows, &primaryRows};
    int position = 0;
    for (const Rows *rows : order) {
        for (int i = 0; i < rows->size(); ++i, ++position) {
            for (const Cell &cell : (*rows)[i].cells)
                newest[cell.link % newest.size()] = position;
        }
    }
    for (const quint16 link : kept)
        newest[link % newest.size()] = Kept;
    newest[0] = Kept;
    std::vector<std::pair<int, quint16>> inUse;
    for (size_t i = 1; i < newest.size(); ++i) {
        if (newest[i] >= 0 && newest[i] != Kept)
            inUse.emplace_back(newest[i], quint16(i));
    }
    if (int(inUse.size()) > Keep) {
        const size_t drop = inUse.size() - size_t(Keep);
        std::nth_element(inUse.begin(), inUse.begin() + ptrdiff_t(drop - 1), inUse.end());
        const int lastRow = inUse[drop - 1].first;
        std::vector<bool> dropped(newest.size(), false);
        for (size_t i = 0; i < drop; ++i) {
            dropped[inUse[i].second] = true;
            newest[inUse[i].second] = -1;
        }
        // Every cell of a dropped link is on a row up to the last one any of them is on.
        position = 0;
        for (Rows *rows : {&scrollback, &alternateRows, &primaryRows}) {
            for (int i = 0; i < rows->size() && position <= lastRow; ++i, ++position) {
                for (Cell &cell : (*rows)[i].cells) {
                    if (dropped[cell.link % dropped.size()])
                        cell.link = 0;
                }
            }
        }
        damage(-scrollback.size(), height);
    }
    cellLinks.forgetUnless([&newest](quint16 link) { return newest[link % newest.size()] >= 0; });
}

bool TerminalGrid::takeDamage(qint64 *from, qint64 *to)
{
    if (damagedFrom > damagedTo)
        return false;
    *from = damagedFrom;
    *to = damagedTo;
    damagedFrom = std::numeric_limits<qint64>::max();
    damagedTo = std::numeric_limits<qint64>::min();
    return true;
}
