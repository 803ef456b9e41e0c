#include "terminalcore.h"

void TerminalCore::csi(const VtParams &params, const VtIntermediates &intermediates, char final)
{
    changed();
    const std::string_view bytes = intermediates.bytes();
    if (intermediates.none())
        dispatchCsi(params, final);
    else if (bytes.empty())
        dispatchPrivateCsi(params, intermediates.marker(), final);
    else if (bytes.size() == 1 && intermediates.marker() == 0)
        dispatchIntermediateCsi(params, bytes[0], final);
    else if (bytes == "$" && intermediates.marker() == '?' && final == 'p')
        reportMode(params.at(0), true);
    // A repeat repeats only a character printed right before it.
    if (final != 'b' || !intermediates.none())
        lastGraphic = 0;
    // What moves the cursor or erases takes a combining mark off the last character printed;
    // in xterm SGR and the modes do not.
    if (intermediates.none()
        && std::string_view("@ABCDEFGHJKLMPSTXZ`adefrsu").find(final) != std::string_view::npos)
        lastPrinted.row = -1;
}

void TerminalCore::dispatchCsi(const VtParams &params, char final)
{
    const int n = params.valueOr(0, 1);
    const int rows = cells.rows();
    switch (final) {
    case '@': insertCharacters(n); break;
    case 'A': moveBy(-n, 0); break;
    case 'B': case 'e': moveBy(n, 0); break;
    case 'C': case 'a': moveBy(0, n); break;
    case 'D': cursorBack(n); break;
    case 'E': moveBy(n, 0); carriageReturn(); break;
    case 'F': moveBy(-n, 0); carriageReturn(); break;
    case 'G': case '`': moveTo(cursor.origin ? cursor.row - scrollTop : cursor.row, n - 1); break;
    case 'H': case 'f': moveTo(params.valueOr(0, 1) - 1, params.valueOr(1, 1) - 1); break;
    case 'I': tab(std::min(n, cells.columns())); break;
    case 'Z': tab(-std::min(n, cells.columns())); break;
    case 'J': eraseDisplay(params.at(0), false); break;
    case 'K': eraseLine(params.at(0), false); break;
    case 'L': insertLines(n); break;
    case 'M': deleteLines(n); break;
    case 'P': deleteCharacters(n); break;
    case 'S': scrollRegion(scrollTop, std::min(n, rows), true); break;
    case 'T':
        if (params.count() <= 1) // with more, it is a mouse tracking request
            scrollRegion(scrollTop, -std::min(n, rows), false);
        break;
    case 'X': eraseCharacters(n); break;
    case 'b': repeat(n); break;
    case 'c':
        if (params.at(0) == 0)
            reply(PrimaryAttributes);
        break;
    case 'd': moveTo(n - 1, cursor.origin ? cursor.column - marginLeft : cursor.column); break;
    case 'g': tabClear(params.at(0)); break;
    case 'h': setModes(params, false, true); break;
    case 'l': setModes(params, false, false); break;
    case 'm': selectGraphics(params); break;
    case 'n': deviceStatus(params.at(0), false); break;
    case 'r': setRegion(params.valueOr(0, 1), params.valueOr(1, rows)); break;
    case 's':
        if (mode.leftRightMargins)
            setMargins(params.valueOr(0, 1), params.valueOr(1, cells.columns()));
        else
            saveCursor();
        break;
    case 'u': restoreCursor(); break;
    // Of CSI t, the window's operations and reports, only the title stack is taken; the rest
    // is refused as xterm refuses it by default (xterm tells only the screen's size in pixels,
    // which the core does not know).
    case 't': titleStack(params); break;
    default: break;
    }
}

void TerminalCore::dispatchPrivateCsi(const VtParams &params, char marker, char final)
{
    if (marker == '?') {
        switch (final) {
        case 'h': setModes(params, true, true); break;
        case 'l': setModes(params, true, false); break;
        case 'J': eraseDisplay(params.at(0), true); break;
        case 'K': eraseLine(params.at(0), true); break;
        case 'n': deviceStatus(params.at(0), true); break;
        case 's': saveModes(params); break;
        case 'r': restoreModes(params); break;
        default: break;
        }
    } else if (marker == '>' && final == 'c' && params.at(0) == 0) {
        // DA2 as xterm 379 answers it, the xterm whose behaviour the core follows, for the
        // programs that judge by xterm's version what they may use.
        reply("\x1b[>41;379;0c");
    } else if (marker == '=' && final == 'c' && params.at(0) == 0) {
        reply("\x1bP!|00000000\x1b\\");
    }
}

void TerminalCore::dispatchIntermediateCsi(const VtParams &params, char intermediate, char final)
{
    if (rectangleCsi(params, intermediate, final))
        return;
    if (intermediate == ' ' && final == 'q') {
        setCursorStyle(params.at(0));
    } else if (intermediate == '"' && final == 'q') {
        protect(params.at(0) == 1 ? Cell::Protected : 0);
    } else if (intermediate == '!' && final == 'p') {
        resetState(false);
    } else if (intermediate == '"' && final == 'p') {
        selectConformance(params);
    } else if (intermediate == '$' && final == 'p') {
        reportMode(params.at(0), false);
    }
}

// row and column as the program counts them: from the region's top and the left margin in
// origin mode, which keeps the cursor within them.
void TerminalCore::moveTo(int row, int column)
{
    int first = 0;
    int last = cells.rows() - 1;
    int left = 0;
    int right = cells.columns() - 1;
    if (cursor.origin) {
        first = scrollTop;
        last = scrollBottom - 1;
        left = marginLeft;
        right = marginRight - 1;
    }
    cursor.row = std::clamp(first + std::clamp(row, 0, TerminalGrid::MaximumSize), first, last);
    cursor.column = std::clamp(left + std::clamp(column, 0, TerminalGrid::MaximumSize), left, right);
    cursor.pendingWrap = false;
}

// Moves stop at the region's margins, and forward at the right margin, when they start inside
// them. (Back is cursorBack's.)
void TerminalCore::moveBy(int rows, int columns)
{
    rows = std::clamp(rows, -TerminalGrid::MaximumSize, TerminalGrid::MaximumSize);
    columns = std::clamp(columns, -TerminalGrid::MaximumSize, TerminalGrid::MaximumSize);
    if (rows < 0)
        cursor.row = std::max(cursor.row >= scrollTop ? scrollTop : 0, cursor.row + rows);
    else if (rows > 0)
        cursor.row = std::min(cursor.row < scrollBottom ? scrollBottom - 1 : cells.rows() - 1,
                              cursor.row + rows);
    if (columns > 0)
        cursor.column = std::min(cursor.column < marginRight ? marginRight - 1 : cells.columns() - 1,
                                 cursor.column + columns);
    cursor.pendingWrap = false;
}

void TerminalCore::eraseDisplay(int how, bool selective)
{
    const int rows = cells.rows();
    const int columns = cells.columns();
    cursor.pendingWrap = false;
    switch (how) {
    case 0:
        eraseLine(0, selective);
        eraseSpared(cursor.row + 1, rows, 0, columns, selective);
        break;
    case 1:
        eraseSpared(0, cursor.row, 0, columns, selective);
        eraseLine(1, selective);
        break;
    case 2:
        eraseSpared(0, rows, 0, columns, selective);
        break;
    case 3:
        if (!selective)
            cells.clearScrollback();
        break;
    default:
        break;
    }
}

void TerminalCore::eraseLine(int how, bool selective)
{
    const int columns = cells.columns();
    int from = how == 0 ? cursor.column : 0;
    int to = how == 1 ? cursor.column + 1 : columns;
    if (how < 0 || how > 2)
        return;
    TerminalGrid::Row &row = cells.row(cursor.row);
    // A wide character cut by the range goes whole.
    if (from > 0 && row.cells[size_t(from)].ch == Cell::WideTail)
        --from;
    if (to < columns && row.cells[size_t(to)].ch == Cell::WideTail)
        ++to;
    eraseSpared(cursor.row, cursor.row + 1, from, to, selective);
    cursor.pendingWrap = false;
}

void TerminalCore::eraseCharacters(int count)
{
    const int columns = cells.columns();
    int from = cursor.column;
    int to = cursor.column + std::min(count, columns);
    TerminalGrid::Row &row = cells.row(cursor.row);
    if (from > 0 && row.cells[size_t(from)].ch == Cell::WideTail)
        --from;
    if (to < columns && row.cells[size_t(to)].ch == Cell::WideTail)
        ++to;
    eraseSpared(cursor.row, cursor.row + 1, from, std::min(to, columns), false);
    cursor.pendingWrap = false;
}

// Within the margins the cells up to the right margin move, and none beyond it; outside them
// nothing does, as in xterm.
void TerminalCore::insertCharacters(int count)
{
    const int columns = marginRight;
    const int column = cursor.column;
    count = std::min(count, columns - column);
    cursor.pendingWrap = false;
    if (count <= 0 || !insideMargins())
        return;
    TerminalGrid::Row &row = cells.row(cursor.row);
    clearWideAt(row, column);
    // The cells that fall off the end, a wide character cut there included.
    clearWideAt(row, columns - count);
    clearTailAt(row, columns);
    const auto end = row.cells.begin() + columns;
    std::move_backward(row.cells.begin() + column, end - count, end);
    if (row.used > column)
        row.used = std::max(row.used, std::min(columns, row.used + count));
    for (int c = column; c < column + count; ++c)
        row.cells[size_t(c)] = Cell();
    cells.erase(cursor.row, cursor.row + 1, column, column + count, cursor.pen, false);
    cells.damage(cursor.row, cursor.row);
}

void TerminalCore::deleteCharacters(int count)
{
    const int columns = marginRight;
    const int column = cursor.column;
    count = std::min(count, columns - column);
    cursor.pendingWrap = false;
    if (count <= 0 || !insideMargins())
        return;
    TerminalGrid::Row &row = cells.row(cursor.row);
    clearWideAt(row, column);
    clearTailAt(row, column + count);
    clearTailAt(row, columns);
    std::move(row.cells.begin() + column + count, row.cells.begin() + columns,
              row.cells.begin() + column);
    for (int c = columns - count; c < columns; ++c)
        row.cells[size_t(c)] = Cell();
    if (row.used > column && columns == cells.columns())
        row.used = std::max(column, row.used - count);
    cells.erase(cursor.row, cursor.row + 1, columns - count, columns, cursor.pen, false);
    cells.damage(cursor.row, cursor.row);
}

void TerminalCore::insertLines(int count)
{
    if (!insideRegion() || !insideMargins())
        return;
    scrollRegion(cursor.row, -std::min(count, scrollBottom - cursor.row), false);
    carriageReturn();
}

void TerminalCore::deleteLines(int count)
{
    if (!insideRegion() || !insideMargins())
        return;
    scrollRegion(cursor.row, std::min(count, scrollBottom - cursor.row), false);
    carriageReturn();
}

// first and last count from 1; a region of less than two rows is refused, as xterm does.
void TerminalCore::setRegion(int first, int last)
{
    last = std::min(last, cells.rows());
    if (first >= last)
        return;
    scrollTop = first - 1;
    scrollBottom = last;
    moveTo(0, 0);
}

void TerminalCore::tabClear(int how)
{
    if (how == 0)
        tabStops[size_t(cursor.column)] = false;
    else if (how == 3)
        std::fill(tabStops.begin(), tabStops.end(), false);
}

void TerminalCore::repeat(int count)
{
    const char32_t c = lastGraphic;
    if (c == 0)
        return;
    count = std::min(count, cells.rows() * cells.columns());
    char32_t run[64];
    std::fill(std::begin(run), std::end(run), c);
    const int width = c < 0x7f ? 1 : -1;
    while (count > 0) {
        const int take = std::min(count, int(std::size(run)));
        if (width == 1 && !mode.insert)
            printNarrow(run, size_t(take));
        else
            for (int i = 0; i < take; ++i)
                printSlow(c);
        count -= take;
    }
    lastGraphic = 0;
}

void TerminalCore::alignmentTest()
{
    scrollTop = 0;
    scrollBottom = cells.rows();
    resetMargins();
    cursor.origin = mode.origin = false;
    for (int r = 0; r < cells.rows(); ++r) {
        TerminalGrid::Row &row = cells.row(r);
        std::fill(row.cells.begin(), row.cells.end(), Cell());
        for (Cell &cell : row.cells)
            cell.ch = U'E';
        row.used = cells.columns();
        row.wraps = false;
    }
    cells.damage(0, cells.rows() - 1);
    moveTo(0, 0);
}

// The reports xterm gives, for what the core has: no printer, no keys a program may define,
// no locator, no macros and no checksums (those two go unanswered).
void TerminalCore::deviceStatus(int which, bool dec)
{
    const int row = cursor.origin ? cursor.row - scrollTop : cursor.row;
    const int column = cursor.origin ? cursor.column - marginLeft : cursor.column;
    const QByteArray position = QByteArray::number(row + 1) + ';' + QByteArray::number(column + 1);
    if (!dec) {
        if (which == 5)
            reply("\x1b[0n");
        else if (which == 6)
            reply("\x1b[" + position + 'R');
        return;
    }
    switch (which) {
    case 6: reply("\x1b[?" + position + ";1R"); break; // DECXCPR, on page 1
    case 15: reply("\x1b[?13n"); break; // no printer
    case 25: reply("\x1b[?21n"); break; // the keys a program may define are locked
    case 26: reply("\x1b[?27;1;0;0n"); break; // a North American keyboard, ready
    case 53: case 55: reply("\x1b[?50n"); break; // no locator
    case 56: reply("\x1b[?57;0n"); break; // a locator of no known kind
    case 75: reply("\x1b[?70n"); break; // data integrity: no errors
    case 85: reply("\x1b[?83n"); break; // no multiple sessions
    default: break;
    }
}

// BS and CUB. With reverse wraparound (45, and autowrap) they go on back over the start of a
// line to the end of the one above, within the scrolling region when the cursor is in it,
// else within the screen; at its top-left corner they stop, unless 1045 is set too, where
// they go on from the bottom-right corner, as xterm 379's 45 alone does. A pending wrap is
// taken back first, for one step.
void TerminalCore::cursorBack(int count)
{
    const bool reverse = mode.reverseWrap && mode.autowrap;
    const bool wasPending = cursor.pendingWrap;
    cursor.pendingWrap = false;
    const int left = insideMargins() ? marginLeft : 0;
    if (!reverse) {
        cursor.column = std::max(cursor.column >= marginLeft ? marginLeft : 0,
                                 cursor.column - std::max(count, 0));
        return;
    }
    if (wasPending)
        --count;
    if (count <= 0)
        return;
    const int columns = insideMargins() ? marginRight - marginLeft : cells.columns();
    const int first = insideRegion() ? scrollTop : 0;
    const int end = insideRegion() ? scrollBottom : cells.rows();
    const qint64 cellsIn = qint64(end - first) * columns;
    qint64 index = qint64(cursor.row - first) * columns + cursor.column - left - count;
    if (index < 0)
        index = mode.reverseWrapExtended ? (index % cellsIn + cellsIn) % cellsIn : 0;
    cursor.row = first + int(index / columns);
    cursor.column = left + int(index % columns);
}

// CSI 22 ; Ps t pushes the title, CSI 23 ; Ps t pops it. Ps 0 and 2 (and xterm takes any
// other but 1 so) name the window's title, 1 the icon's, which the core does not keep: a pop
// of it drops the entry and leaves the title as it is, as xterm's pop of the icon's title
// leaves the window's.
void TerminalCore::titleStack(const VtParams &params)
{
    const int operation = params.at(0);
    const bool window = params.at(1) != 1;
    if (operation == 22) {
        if (int(titles.size()) == TitleStackDepth)
            titles.pop_front();
        titles.push_back(windowTitle);
    } else if (operation == 23 && !titles.empty()) {
        if (window && titles.back() != windowTitle) {
            windowTitle = titles.back();
            events.title = true;
        }
        titles.pop_back();
    }
}
