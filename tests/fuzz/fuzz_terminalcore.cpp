// Drives the terminal core with each input twice: whole, and cut at points the input chooses
// (a byte at a time for short inputs). Both runs must leave the same screen, scrollback,
// cursor, modes, title and replies. After the whole run: the cursor is on the screen, the
// scrolling region and the left and right margins too, and in origin mode the cursor within
// them; the two halves of every wide character are together, no line is longer than the screen, the
// scrollback keeps within its limit, every line's text can be read, and the replies within
// their budget; then each rectangle operation, anywhere on or off the screen, writes nothing
// outside its rectangle. Nothing may crash or hang.
//
// Input layout: byte 0 picks the size (bits 0-2: rows less one, bits 3-6: columns / 4), bit 7
// resizes to the other way round halfway through. Byte 1 seeds the cuts. The stream is the rest.

#include "fuzzsupport.h"
#include "terminal/terminalcore.h"
#include "terminal/terminalmarks.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t LongestBytewise = 2048;

void checkInvariants(const TerminalCore &core)
{
    const TerminalGrid &grid = core.grid();
    FUZZ_CHECK(core.cursorRow() >= 0 && core.cursorRow() < grid.rows(), "cursor row %d of %d",
               core.cursorRow(), grid.rows());
    FUZZ_CHECK(core.cursorColumn() >= 0 && core.cursorColumn() < grid.columns(),
               "cursor column %d of %d", core.cursorColumn(), grid.columns());
    const TerminalCore::Region region = core.region();
    FUZZ_CHECK(region.top >= 0 && region.top < region.bottom && region.bottom <= grid.rows(),
               "region rows %d to %d of %d", region.top, region.bottom, grid.rows());
    FUZZ_CHECK(region.left >= 0 && region.left < region.right && region.right <= grid.columns(),
               "margins %d to %d of %d", region.left, region.right, grid.columns());
    if (core.modes().origin)
        FUZZ_CHECK(core.cursorRow() >= region.top && core.cursorRow() < region.bottom
                       && core.cursorColumn() >= region.left
                       && core.cursorColumn() < region.right,
                   "in origin mode the cursor at %d,%d, outside rows %d-%d, columns %d-%d",
                   core.cursorRow(), core.cursorColumn(), region.top, region.bottom - 1,
                   region.left, region.right - 1);
    FUZZ_CHECK(grid.scrollbackLines() <= TerminalGrid::ScrollbackLimit, "scrollback of %d",
               grid.scrollbackLines());
    FUZZ_CHECK(core.pendingReplies().size() <= TerminalCore::ReplyBudget, "replies of %lld",
               static_cast<long long>(core.pendingReplies().size()));
    FUZZ_CHECK(core.title().size() <= TerminalCore::TitleLimit, "a title of %lld",
               static_cast<long long>(core.title().size()));
    FUZZ_CHECK(grid.marks().size() <= TerminalMarks::Capacity, "%d sequences of marks",
               grid.marks().size());
    for (int line = -grid.scrollbackLines(); line < grid.rows(); ++line) {
        const TerminalGrid::Row *row = grid.line(line);
        FUZZ_CHECK(row, "line %d missing", line);
        FUZZ_CHECK(row->used >= 0 && row->used <= grid.columns()
                       && row->used <= int(row->cells.size()),
                   "line %d uses %d cells of %d", line, row->used, grid.columns());
        if (line >= 0)
            FUZZ_CHECK(int(row->cells.size()) == grid.columns(), "row %d has %zu cells", line,
                       row->cells.size());
        for (int kind = 0; kind < PromptMarks::Kinds; ++kind)
            FUZZ_CHECK(row->prompt.column(PromptMarks::Kind(kind)) < TerminalGrid::MaximumSize,
                       "a prompt mark in column %d of line %d",
                       row->prompt.column(PromptMarks::Kind(kind)), line);
        for (int c = 0; c < int(row->cells.size()); ++c) {
            const TerminalCell &cell = row->cells[size_t(c)];
            const bool tail = cell.ch == TerminalCell::WideTail;
            if (!tail && cell.wide)
                FUZZ_CHECK(c + 1 < int(row->cells.size())
                               && row->cells[size_t(c + 1)].ch == TerminalCell::WideTail,
                           "a wide character without its right half at %d,%d", line, c);
            if (tail)
                FUZZ_CHECK(c > 0 && row->cells[size_t(c - 1)].wide
                               && row->cells[size_t(c - 1)].ch != TerminalCell::WideTail,
                           "a right half alone at %d,%d", line, c);
            FUZZ_CHECK(tail || cell.ch <= 0x10ffff, "cell %#x", unsigned(cell.ch));
            char32_t marks[TerminalMarks::PerCell];
            const int count = grid.marks().read(cell.combining, marks);
            FUZZ_CHECK(count >= 0 && count <= TerminalMarks::PerCell, "%d marks", count);
            FUZZ_CHECK(c < row->used || (cell.ch == 0 && count == 0),
                       "text past the used cells at %d,%d", line, c);
        }
    }
}

using Lines = std::vector<std::vector<TerminalCell>>;

Lines screenCells(const TerminalGrid &grid)
{
    Lines lines;
    for (int r = 0; r < grid.rows(); ++r)
        lines.push_back(grid.line(r)->cells);
    return lines;
}

// Each rectangle operation of the grid, on the screen the stream left, with corners anywhere
// on or off it: it writes only inside its rectangle cut to the screen, and the one column on
// either side that the other half of a cut wide character takes; then what holds of any screen
// still holds.
void checkRectangles(TerminalCore &core, uint8_t seed)
{
    TerminalGrid &grid = core.grid();
    uint32_t state = seed * 2246822519u + 7;
    const auto next = [&state](int span) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % uint32_t(2 * span + 24)) - span / 2 - 12;
    };
    for (int operation = 0; operation < 6; ++operation) {
        const Lines before = screenCells(grid);
        TerminalGrid::Rect area{next(grid.rows()), next(grid.columns()), 0, 0};
        area.bottom = area.top + next(grid.rows());
        area.right = area.left + next(grid.columns());
        TerminalCell cell;
        cell.ch = U'x';
        cell.attributes = TerminalCell::Guarded;
        bool wholeRows = false;
        switch (operation) {
        case 0: grid.fillRect(area, cell); break;
        case 1: grid.eraseRect(area, cell, TerminalCell::Guarded); break;
        case 5: grid.clearCharacters(area, TerminalCell::Protected); break;
        case 2: grid.shiftColumns(area, next(grid.columns()), cell); break;
        case 3:
            wholeRows = (state & 1) != 0;
            grid.changeAttributes(area, wholeRows, TerminalCell::Bold, TerminalCell::Reverse,
                                  TerminalCell::Underline);
            break;
        case 4: {
            const int toRow = next(grid.rows());
            const int toColumn = next(grid.columns());
            grid.copyRect(toRow, toColumn, area.top, area.left, area.bottom - area.top,
                          area.right - area.left);
            area = {toRow, toColumn, toRow + area.bottom - area.top,
                    toColumn + area.right - area.left};
            break;
        }
        }
        const Lines after = screenCells(grid);
        for (int r = 0; r < grid.rows(); ++r) {
            FUZZ_CHECK(after[size_t(r)].size() == size_t(grid.columns()),
                       "operation %d: row %d has %zu cells", operation, r,
                       after[size_t(r)].size());
            for (int c = 0; c < grid.columns(); ++c) {
                const bool inside = r >= area.top && r < area.bottom
                                    && (wholeRows || (c >= area.left - 1 && c <= area.right));
                FUZZ_CHECK(inside
                               || std::memcmp(&before[size_t(r)][size_t(c)],
                                              &after[size_t(r)][size_t(c)], sizeof(TerminalCell))
                                      == 0,
                           "operation %d on rows %d-%d, columns %d-%d wrote %d,%d", operation,
                           area.top, area.bottom, area.left, area.right, r, c);
            }
        }
        checkInvariants(core);
    }
}

// Everything a program can observe or the view shows, as one string.
std::string snapshot(const TerminalCore &core)
{
    const TerminalGrid &grid = core.grid();
    std::string out;
    const auto put = [&out](const void *data, size_t size) {
        out.append(static_cast<const char *>(data), size);
    };
    for (int line = -grid.scrollbackLines(); line < grid.rows(); ++line) {
        const TerminalGrid::Row *row = grid.line(line);
        put(&row->used, sizeof row->used);
        out += row->wraps ? 'w' : '-';
        put(&row->prompt.kinds, sizeof row->prompt.kinds);
        put(row->prompt.columns.data(), sizeof row->prompt.columns);
        for (int c = 0; c < row->used; ++c)
            put(&row->cells[size_t(c)], sizeof(TerminalCell));
    }
    const TerminalCore::Region region = core.region();
    const int cursor[6] = {core.cursorRow(), core.cursorColumn(), region.top, region.bottom,
                           region.left, region.right};
    put(cursor, sizeof cursor);
    const TerminalCore::Modes &m = core.modes();
    for (const bool flag : {m.input.applicationCursorKeys, m.input.applicationKeypad, m.insert,
                            m.input.newline, m.autowrap, m.origin, m.reverseVideo,
                            m.cursorVisible, m.cursorBlinks, m.reverseWrap, m.reverseWrapExtended,
                            m.input.backarrowSendsBackspace, m.input.bracketedPaste,
                            m.input.focusEvents, m.alternateScroll, m.allowColumnSwitch,
                            m.leftRightMargins})
        out += flag ? '1' : '0';
    out += char('0' + int(m.input.mouseTracking));
    out += char('0' + int(m.input.mouseEncoding));
    out += char('0' + int(m.cursorShape));
    out += core.alternate() ? 'a' : 'p';
    out += core.title().toStdString();
    out += core.pendingReplies().toStdString();
    for (const auto which : {TerminalCore::Clipboard, TerminalCore::PrimarySelection}) {
        const QByteArray &text = core.clipboard(which);
        out += std::to_string(text.size()) + ':' + text.toStdString();
    }
    return out;
}

struct Run
{
    int rows;
    int columns;
    bool resizeHalfway;
};

std::string run(const Run &how, const QByteArray &stream, uint8_t seed, bool whole)
{
    TerminalCore core(how.rows, how.columns);
    const auto feed = [&](qsizetype from, qsizetype to) {
        qsizetype at = from;
        uint32_t state = seed * 2654435761u + 1;
        while (at < to) {
            qsizetype piece = to - at;
            if (!whole) {
                state = state * 1103515245u + 12345u;
                piece = stream.size() <= qsizetype(LongestBytewise) ? 1 : 1 + (state >> 16) % 97;
            }
            piece = std::min(piece, to - at);
            core.feed(stream.constData() + at, size_t(piece));
            at += piece;
        }
    };
    const qsizetype middle = how.resizeHalfway ? stream.size() / 2 : stream.size();
    feed(0, middle);
    if (how.resizeHalfway) {
        core.resize(how.columns / 4 + 1, how.rows * 4);
        feed(middle, stream.size());
    }
    std::string shown = snapshot(core);
    if (whole) {
        checkInvariants(core);
        checkRectangles(core, seed);
    }
    return shown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputCursor input(data, size);
    const uint8_t shape = input.byte();
    const uint8_t seed = input.byte();
    const QByteArray stream = input.rest();
    const Run how{1 + (shape & 7), 1 + ((shape >> 3) & 15) * 4, (shape & 0x80) != 0};
    const std::string whole = run(how, stream, seed, true);
    const std::string pieces = run(how, stream, seed, false);
    FUZZ_CHECK(whole == pieces, "another screen when fed in pieces (%zu against %zu bytes)",
               whole.size(), pieces.size());
    return 0;
}
