#include "terminalcore.h"
#include "charwidth.h"
#include "terminalcharsets.h"

TerminalCore::TerminalCore(int rows, int columns) : cells(rows, columns)
{
    resetState(true);
    events = Events();
}

TerminalCore::~TerminalCore() = default;

TerminalCore::Events TerminalCore::takeEvents()
{
    const Events taken = events;
    events = Events();
    return taken;
}

QByteArray TerminalCore::takeReplies()
{
    QByteArray taken;
    taken.swap(replies);
    return taken;
}

void TerminalCore::resize(int rows, int columns)
{
    rows = std::clamp(rows, 1, TerminalGrid::MaximumSize);
    columns = std::clamp(columns, 1, TerminalGrid::MaximumSize);
    if (rows == cells.rows() && columns == cells.columns())
        return;
    lastPrinted.row = -1;
    const bool onAlternate = cells.alternate();
    hiddenCursors.shown = cursor.row;
    if (!onAlternate) {
        hiddenCursors.column = cursor.column;
        hiddenCursors.pendingWrap = cursor.pendingWrap;
    }
    const bool rewrapped = columns != cells.columns();
    const int shift = cells.resize(rows, columns, hiddenCursors);
    const auto place = [rows, columns](Cursor &c, int moved) {
        c.row = std::clamp(c.row + moved, 0, rows - 1);
        if (c.column >= columns - 1) {
            c.pendingWrap = c.pendingWrap && c.column == columns - 1;
            c.column = columns - 1;
        }
    };
    place(cursor, shift);
    place(saved[onAlternate ? 1 : 0], shift);
    place(saved[onAlternate ? 0 : 1], 0);
    // The primary screen's cursor stays on its character, on the line the re-wrap put it.
    Cursor &primary = onAlternate ? saved[0] : cursor;
    if (rewrapped) {
        primary.column = hiddenCursors.column;
        primary.pendingWrap = hiddenCursors.pendingWrap;
    }
    if (onAlternate)
        saved[0].row = hiddenCursors.primary;
    scrollTop = 0;
    scrollBottom = rows;
    resetMargins();
    const size_t before = tabStops.size();
    tabStops.resize(size_t(columns));
    for (size_t c = before; c < tabStops.size(); ++c)
        tabStops[c] = c % 8 == 0;
    changed();
}

TerminalCore::Cell TerminalCore::penCell() const
{
    Cell pen = cursor.pen;
    // Bold text takes the bright colours, as most programs that print bold colours expect; as
    // in xterm, only those chosen by 30-37, not the same index by 38;5.
    if (pen.foreground.kind == TerminalColour::Base) {
        pen.foreground.kind = TerminalColour::Indexed;
        if (pen.attributes & Cell::Bold)
            pen.foreground.red += 8;
    }
    return pen;
}

void TerminalCore::print(const char32_t *chars, std::size_t count)
{
    changed();
    size_t i = 0;
    while (i < count) {
        if (!mode.insert && singleShift < 0
            && cursor.charsets.designated[cursor.charsets.shifted] == 'B') {
            // No character set of ours maps anything beyond ASCII, so any narrow character
            // goes into the run as it is.
            // Regional indicators pair up; a pictographic code point first in a run may
            // follow a joiner.
            size_t end = i;
            // ASCII first, four characters a step.
            while (count - end >= 4
                   && (chars[end] | chars[end + 1] | chars[end + 2] | chars[end + 3]) < 0x7f)
                end += 4;
            while (end < count && chars[end] < 0x7f)
                ++end;
            while (end < count
                   && (chars[end] < 0x7f
                       || (characterWidth(chars[end]) == 1 && !isRegionalIndicator(chars[end])
                           && (end > i || !isPictographic(chars[end])))))
                ++end;
            if (end > i) {
                printNarrow(chars + i, end - i);
                i = end;
                continue;
            }
        }
        printSlow(chars[i++]);
    }
}

// The common case, a run of narrow characters: filled into the row a line's worth at a time.
void TerminalCore::printNarrow(const char32_t *chars, size_t count)
{
    const Cell pen = penCell();
    lastGraphic = chars[count - 1];
    while (count > 0) {
        if (cursor.pendingWrap && mode.autowrap)
            wrapNow();
        const int width = rightEdge();
        TerminalGrid::Row &row = cells.row(cursor.row);
        const int column = cursor.column;
        const int take = int(std::min<size_t>(count, size_t(width - column)));
        const int end = column + take;
        clearWideAt(row, column);
        clearTailAt(row, end);
        Cell *cell = row.cells.data() + column;
        for (int k = 0; k < take; ++k) {
            cell[k] = pen;
            cell[k].ch = chars[k];
        }
        row.used = std::max(row.used, end);
        cells.damage(cursor.row, cursor.row);
        lastPrinted = {cursor.row, end - 1};
        chars += take;
        count -= size_t(take);
        if (end < width) {
            cursor.column = end;
            continue;
        }
        cursor.column = width - 1;
        if (mode.autowrap) {
            cursor.pendingWrap = true;
        } else if (count > 0) {
            // Without autowrap each further character lands on the last column.
            row.cells[size_t(width - 1)].ch = chars[count - 1];
            count = 0;
        }
    }
}

void TerminalCore::printSlow(char32_t c)
{
    const int set = singleShift >= 0 ? singleShift : cursor.charsets.shifted;
    singleShift = -1;
    c = TerminalCharsets::map(cursor.charsets.designated[size_t(set)], c);
    if (joinCluster(c))
        return;
    const int width = characterWidth(c);
    if (width == 0) {
        addMark(c);
        return;
    }
    if (width < 0)
        return;
    lastGraphic = c;
    if (width == 1 && !mode.insert) {
        const char32_t one[1] = {c};
        printNarrow(one, 1);
        return;
    }
    putWide(c, width);
}

// A character of either width by itself, in insert mode too.
void TerminalCore::putWide(char32_t c, int width)
{
    if (width > cells.columns())
        return;
    if (cursor.pendingWrap && mode.autowrap)
        wrapNow();
    int columns = rightEdge();
    if (cursor.column + width > columns) {
        // A wide character at the last column: on the next line, or not at all.
        if (!mode.autowrap)
            return;
        cursor.pendingWrap = true;
        wrapNow();
        columns = rightEdge();
    }
    if (mode.insert)
        insertCharacters(width);
    TerminalGrid::Row &row = cells.row(cursor.row);
    const int column = cursor.column;
    clearWideAt(row, column);
    clearTailAt(row, column + width);
    if (width == 2)
        clearWideAt(row, column + 1);
    Cell &cell = row.cells[size_t(column)];
    cell = penCell();
    cell.ch = c;
    cell.wide = width == 2;
    if (width == 2) {
        Cell &tail = row.cells[size_t(column + 1)];
        tail = cell;
        tail.ch = Cell::WideTail;
    }
    row.used = std::max(row.used, column + width);
    cells.damage(cursor.row, cursor.row);
    lastPrinted = {cursor.row, column};
    if (column + width < columns) {
        cursor.column = column + width;
    } else {
        cursor.column = columns - 1;
        cursor.pendingWrap = mode.autowrap;
    }
}

// A combining character goes with the one printed before it, also when that one filled the
// last column and the cursor waits there to wrap. After a cursor move xterm puts it on the
// character under the cursor, and drops it where there is none.
void TerminalCore::addMark(char32_t mark)
{
    const bool moved = lastPrinted.row < 0;
    const int row = moved ? cursor.row : lastPrinted.row;
    int column = moved ? cursor.column : lastPrinted.column;
    TerminalGrid::Row &line = cells.row(row);
    if (line.cells[size_t(column)].ch == Cell::WideTail && column > 0)
        --column;
    Cell &cell = line.cells[size_t(column)];
    if (cell.ch == 0 || cell.ch == Cell::WideTail)
        return;
    cell.combining = cells.addMark(cell.combining, mark);
    cells.damage(row, row);
}

// Writing over either half of a wide character blanks the other half.
void TerminalCore::clearWideAt(TerminalGrid::Row &row, int column)
{
    const int columns = int(row.cells.size());
    if (column < 0 || column >= columns)
        return;
    Cell &cell = row.cells[size_t(column)];
    if (cell.ch == Cell::WideTail) {
        if (column > 0)
            row.cells[size_t(column - 1)] = Cell();
        cell = Cell();
    } else if (cell.wide) {
        if (column + 1 < columns && row.cells[size_t(column + 1)].ch == Cell::WideTail)
            row.cells[size_t(column + 1)] = Cell();
        cell = Cell();
    }
}

// A right half whose left half is being written over.
void TerminalCore::clearTailAt(TerminalGrid::Row &row, int column)
{
    if (column < int(row.cells.size()) && row.cells[size_t(column)].ch == Cell::WideTail)
        clearWideAt(row, column);
}

// To the left margin of the next line. Only a line written to the screen's edges goes on
// on the next one, as a selection and a resize read it.
void TerminalCore::wrapNow()
{
    if (marginLeft == 0 && rightEdge() == cells.columns())
        cells.row(cursor.row).wraps = true;
    cursor.column = marginLeft;
    cursor.pendingWrap = false;
    lineFeed();
}

// At the region's bottom the region scrolls when the cursor is within the margins too; left
// or right of them it stays, as in xterm.
void TerminalCore::lineFeed()
{
    cursor.pendingWrap = false;
    if (cursor.row == scrollBottom - 1) {
        if (insideMargins())
            scrollRegion(scrollTop, 1, true);
    } else if (cursor.row < cells.rows() - 1) {
        ++cursor.row;
    }
}

void TerminalCore::reverseIndex()
{
    cursor.pendingWrap = false;
    if (cursor.row == scrollTop) {
        if (insideMargins())
            scrollRegion(scrollTop, -1, false);
    } else if (cursor.row > 0) {
        --cursor.row;
    }
}

void TerminalCore::tab(int count)
{
    const int columns = cells.columns();
    int column = cursor.column;
    const bool forward = count > 0;
    for (; count > 0 && column < columns - 1; --count) {
        do {
            ++column;
        } while (column < columns - 1 && !tabStops[size_t(column)]);
    }
    for (; count < 0 && column > 0; ++count) {
        do {
            --column;
        } while (column > 0 && !tabStops[size_t(column)]);
    }
    // Forward no further than the right margin; from right of it, back to it. Back past the
    // left margin but in origin mode, as in xterm.
    if (forward)
        column = std::min(column, marginRight - 1);
    else if (cursor.origin)
        column = std::max(column, marginLeft);
    // At the last column a tab goes nowhere and leaves a pending wrap pending, as in xterm.
    if (column != cursor.column) {
        cursor.column = column;
        cursor.pendingWrap = false;
    }
}

void TerminalCore::execute(unsigned char control)
{
    lastGraphic = 0;
    // What moves the cursor; xterm's BEL, tab and shifts leave a mark its character.
    if (control != 0x07 && control != 0x09 && control != 0x0e && control != 0x0f)
        lastPrinted.row = -1;
    changed();
    switch (control) {
    case 0x07:
        events.bell = true;
        break;
    case 0x08:
        cursorBack(1);
        break;
    case 0x09:
        tab(1);
        break;
    case 0x0a:
    case 0x0b:
    case 0x0c:
        lineFeed();
        if (mode.input.newline)
            carriageReturn();
        break;
    case 0x0d:
        carriageReturn();
        break;
    case 0x0e:
        cursor.charsets.shifted = 1;
        break;
    case 0x0f:
        cursor.charsets.shifted = 0;
        break;
    default:
        executeC1(control);
        break;
    }
}

// The C1 controls, which come from ESC Fe.
void TerminalCore::executeC1(unsigned char control)
{
    switch (control) {
    case 0x84: // IND
        lineFeed();
        break;
    case 0x85: // NEL
        lineFeed();
        carriageReturn();
        break;
    case 0x88: // HTS
        tabStops[size_t(cursor.column)] = true;
        break;
    case 0x8d: // RI
        reverseIndex();
        break;
    case 0x8e: // SS2
    case 0x8f: // SS3
        singleShift = control - 0x8c;
        break;
    case 0x96: // SPA
        protect(Cell::Guarded);
        break;
    case 0x97: // EPA
        protect(0);
        break;
    case 0x9a: // DECID
        reply(PrimaryAttributes);
        break;
    default:
        break;
    }
}

void TerminalCore::esc(const VtIntermediates &intermediates, char final)
{
    lastGraphic = 0;
    changed();
    if (mode.input.vt52) {
        vt52Escape(final);
        return;
    }
    const std::string_view bytes = intermediates.bytes();
    if (intermediates.none()) {
        switch (final) {
        case '6': backIndex(); lastPrinted.row = -1; break;
        case '7': saveCursor(); break;
        case '8': restoreCursor(); lastPrinted.row = -1; break;
        case '9': forwardIndex(); lastPrinted.row = -1; break;
        case '=': mode.input.applicationKeypad = true; break;
        case '>': mode.input.applicationKeypad = false; break;
        case 'c': resetState(true); break;
        case 'n': cursor.charsets.shifted = 2; break;
        case 'o': cursor.charsets.shifted = 3; break;
        default: break;
        }
    } else if (intermediates.marker() == 0) {
        char set = 'B';
        const int which = TerminalCharsets::designation(bytes, final, &set);
        if (which >= 0)
            cursor.charsets.designated[size_t(which)] = set;
        else if (bytes == "#" && final == '8')
            alignmentTest(), lastPrinted.row = -1;
    }
}

void TerminalCore::resetState(bool full)
{
    // As xterm, a full reset takes 132 columns back to 80.
    if (full && columns132 && mode.allowColumnSwitch) {
        resize(cells.rows(), 80);
        events.columns = 80;
    }
    columns132 = columns132 && !full;
    const int rows = cells.rows();
    const int columns = cells.columns();
    const Cursor kept = cursor;
    const Modes before = mode;
    cursor = Cursor();
    saved[0] = saved[1] = Cursor();
    mode = Modes();
    scrollTop = 0;
    scrollBottom = rows;
    resetMargins();
    singleShift = -1;
    lastGraphic = 0;
    lastPrinted.row = -1;
    parser.setVt52(false);
    if (full) {
        attributeRectangle = false; // a soft reset keeps it, as in xterm
        level = 4;
        if (cells.alternate()) {
            cells.erase(0, rows, 0, columns, Cell(), false);
            cells.setAlternate(false);
        }
        cells.erase(0, rows, 0, columns, Cell(), false);
        protectionUsed = false;
        tabStops.assign(size_t(columns), false);
        for (int c = 0; c < columns; c += 8)
            tabStops[size_t(c)] = true;
        colours = TerminalPalette();
    } else {
        // A soft reset keeps the cursor where it is, the screens and what is on them.
        cursor.row = kept.row;
        cursor.column = kept.column;
        mode.reverseVideo = before.reverseVideo;
        mode.input.mouseTracking = before.input.mouseTracking;
        mode.input.mouseEncoding = before.input.mouseEncoding;
        mode.input.bracketedPaste = before.input.bracketedPaste;
        mode.input.focusEvents = before.input.focusEvents;
        mode.cursorShape = before.cursorShape;
        mode.cursorBlinks = before.cursorBlinks;
    }
    changed();
}
