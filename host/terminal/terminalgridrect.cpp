/*
 * Edits rectangles of cells in the rows being shown: filling, erasing, shifting sideways and
 * changing attributes. The editing methods clip their area, return if nothing is left, work row by
 * row and then report the touched rows as damage. Areas are half-open, while damage() is given the
 * last row itself, hence bottom - 1. A wide character takes two cells, so before a row changes,
 * its edges are either cleared of cut characters or moved so that both halves are treated alike.
 */
#include "terminalgrid.h"

#include <cstdlib>

// An area wholly outside comes back inverted, not corrected: at width 80, columns 90 to 100 become
// [90, 80). Callers therefore test isEmpty() before they index any row.
TerminalGrid::Rect TerminalGrid::clip(Rect area) const
{
    area.top = std::max(0, area.top);
    area.left = std::max(0, area.left);
    area.bottom = std::min(area.bottom, height);
    area.right = std::min(area.right, width);
    return area;
}

// A wide character across either edge of [left, right) goes whole, both its halves blank.
void TerminalGrid::splitWide(Row &row, int left, int right)
{
    const auto blankPair = [&row](int head) {
        row.cells[size_t(head)] = Cell();
        row.cells[size_t(head + 1)] = Cell();
    };
    // Only an edge strictly inside the row can cut a character; right may equal width, which is no
    // valid cell index.
    if (left > 0 && left < width && row.cells[size_t(left)].ch == Cell::WideTail)
        blankPair(left - 1);
    if (right > 0 && right < width && row.cells[size_t(right)].ch == Cell::WideTail)
        blankPair(right - 1);
}

void TerminalGrid::fillRect(Rect area, const Cell &fill)
{
    area = clip(area);
    if (area.isEmpty())
        return;
    for (int r = area.top; r < area.bottom; ++r) {
        Row &row = (*shown)[r];
        splitWide(row, area.left, area.right);
        std::fill(row.cells.begin() + area.left, row.cells.begin() + area.right, fill);
        // Cells from used onwards count as empty, so the filled part has to lie below it.
        row.used = std::max(row.used, area.right);
    }
    damage(area.top, area.bottom - 1);
}

// The columns of a row that an erase of area takes: a spared wide character across an edge
// stays whole, any other goes whole.
static void widenToWide(const TerminalGrid::Row &row, int width, quint16 spare, int *left,
                        int *right)
{
    const auto spared = [&row, spare](int column) {
        return (row.cells[size_t(column)].attributes & spare) != 0;
    };
    // With a character on columns 4 and 5 and left at 5, a spared one moves left to 6, any other
    // to 4. The right edge mirrors this, so the range can end up empty.
    if (*left > 0 && row.cells[size_t(*left)].ch == TerminalCell::WideTail)
        *left += spared(*left) ? 1 : -1;
    if (*right < width && row.cells[size_t(*right)].ch == TerminalCell::WideTail)
        *right += spared(*right) ? -1 : 1;
}

void TerminalGrid::eraseRect(Rect area, const Cell &blankCell, quint16 spare)
{
    area = clip(area);
    if (area.isEmpty())
        return;
    for (int r = area.top; r < area.bottom; ++r) {
        Row &row = (*shown)[r];
        int left = area.left;
        int right = area.right;
        widenToWide(row, width, spare, &left, &right);
        blank(row, left, right, blankCell, spare);
    }
    damage(area.top, area.bottom - 1);
}

void TerminalGrid::clearCharacters(Rect area, quint16 spare)
{
    area = clip(area);
    if (area.isEmpty())
        return;
    for (int r = area.top; r < area.bottom; ++r) {
        Row &row = (*shown)[r];
        int left = area.left;
        int right = area.right;
        widenToWide(row, width, spare, &left, &right);
        for (int c = left; c < right; ++c) {
            Cell &cell = row.cells[size_t(c)];
            // Attributes and the rest of the cell stay as they are; only the character, its marks
            // and its width go.
            if (!(cell.attributes & spare)) {
                cell.ch = 0;
                cell.combining = 0;
                cell.wide = false;
            }
        }
    }
    damage(area.top, area.bottom - 1);
}

// A positive count moves cells right, a negative one left; what passes an edge is lost. In [2,
// 10), a count of 3 moves columns 2–6 to 5–9 and blanks 2–4; -3 moves 5–9 to 2–6 and blanks 7–9.
void TerminalGrid::shiftColumns(Rect area, int count, const Cell &blankCell)
{
    area = clip(area);
    const int span = area.right - area.left;
    if (area.isEmpty() || count == 0)
        return;
    // Comes after the empty test because std::clamp needs -span <= span.
    count = std::clamp(count, -span, span);
    for (int r = area.top; r < area.bottom; ++r) {
        Row &row = (*shown)[r];
        splitWide(row, area.left, area.right);
        const auto first = row.cells.begin() + area.left;
        const auto last = row.cells.begin() + area.right;
        // Source and target overlap, so a shift right has to copy from the far end and a shift
        // left from the near one.
        if (count > 0)
            std::move_backward(first, last - count, last);
        else
            std::move(first - count, last, first);
        const int from = count > 0 ? area.left : area.right + count;
        // The vacated cells may still hold old halves, which the edge checks below must not see.
        std::fill_n(row.cells.begin() + from, std::abs(count), Cell());
        // The halves whose other half went out over an edge.
        Cell &left = row.cells[size_t(area.left)];
        if (left.ch == Cell::WideTail)
            left = Cell();
        Cell &right = row.cells[size_t(area.right - 1)];
        if (right.wide && right.ch != Cell::WideTail)
            right = Cell();
        // Content can only move further out on a shift right: used 6 and count 3 in [2, 10) give
        // 9. It never shrinks here.
        if (row.used > area.left)
            row.used = std::max(row.used, std::min(area.right, row.used + std::max(count, 0)));
        blank(row, from, from + std::abs(count), blankCell, 0);
    }
    damage(area.top, area.bottom - 1);
}

void TerminalGrid::changeAttributes(Rect area, bool stream, quint16 clear, quint16 set,
                                    quint16 toggle)
{
    area = clip(area);
    if (area.isEmpty())
        return;
    for (int r = area.top; r < area.bottom; ++r) {
        Row &row = (*shown)[r];
        // As a stream, the area runs like text: rows 2 to 4 with columns [10, 20) at width 80
        // cover 10–79, then 0–79, then 0–19.
        int left = stream && r > area.top ? 0 : area.left;
        int right = stream && r < area.bottom - 1 ? width : area.right;
        if (row.cells[size_t(left)].ch == Cell::WideTail && left > 0)
            --left;
        if (right < width && row.cells[size_t(right)].ch == Cell::WideTail)
            ++right;
        for (int c = left; c < right; ++c) {
            Cell &cell = row.cells[size_t(c)];
            // The order matters: a bit in both set and toggle ends up off.
            cell.attributes = quint16(((cell.attributes & ~clear) | set) ^ toggle);
            // Keeps the style in step with the bit: no underline has no style, and a newly set one
            // becomes single.
            if (!(cell.attributes & Cell::Underline))
                cell.underlineStyle = Cell::NoUnderline;
            else if (cell.underlineStyle == Cell::NoUnderline)
                cell.underlineStyle = Cell::Single;
        }
        row.used = std::max(row.used, right);
    }
    damage(area.top, area.bottom - 1);
}
