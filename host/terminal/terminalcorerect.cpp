#include "terminalcore.h"
#include "charwidth.h"

namespace {

constexpr quint16 changeable = TerminalCell::Bold | TerminalCell::Underline | TerminalCell::Blink
                               | TerminalCell::Reverse;

// The attribute an SGR parameter of DECCARA or DECRARA names, and whether it sets it.
quint16 attributeOf(int parameter, bool *on)
{
    *on = parameter < 20;
    if (parameter >= 30)
        return 0;
    switch (parameter % 20) {
    case 1: case 2: return parameter == 1 || parameter == 22 ? TerminalCell::Bold : 0;
    case 4: return TerminalCell::Underline;
    case 5: return TerminalCell::Blink;
    case 7: return TerminalCell::Reverse;
    default: return 0;
    }
}

} // namespace

// Where the rectangles and the column operations may write: the screen, only the region's
// rows in origin mode, as xterm has it.
TerminalGrid::Rect TerminalCore::editBounds() const
{
    TerminalGrid::Rect bounds{0, 0, cells.rows(), cells.columns()};
    if (cursor.origin) {
        bounds.top = scrollTop;
        bounds.bottom = scrollBottom;
        bounds.left = marginLeft;
        bounds.right = marginRight;
    }
    return bounds;
}

// Pt; Pl; Pb; Pr from index on, counted from 1 and in origin mode from the region's top, cut
// to the bounds. False when nothing of it is left.
bool TerminalCore::rectangle(const VtParams &params, int index, TerminalGrid::Rect *area) const
{
    const TerminalGrid::Rect bounds = editBounds();
    area->top = std::max(bounds.top, bounds.top + params.valueOr(index, 1) - 1);
    area->left = std::max(bounds.left, bounds.left + params.valueOr(index + 1, 1) - 1);
    area->bottom = std::min(bounds.bottom,
                            bounds.top + params.valueOr(index + 2, VtParams::MaximumValue));
    area->right = std::min(bounds.right,
                           bounds.left + params.valueOr(index + 3, VtParams::MaximumValue));
    return !area->isEmpty();
}

bool TerminalCore::rectangleCsi(const VtParams &params, char intermediate, char final)
{
    TerminalGrid::Rect area;
    const int n = params.valueOr(0, 1);
    if (intermediate == '$') {
        switch (final) {
        case 'v': copyRectangle(params); break;
        case 'x': fillRectangle(params); break;
        case 'z': // DECERA
            if (rectangle(params, 0, &area))
                cells.eraseRect(area, cursor.pen, 0);
            break;
        case '{': // DECSERA: as in xterm, the cells keep their colours
            if (rectangle(params, 0, &area))
                cells.clearCharacters(area, Cell::Protected);
            break;
        case 'r': changeRectangle(params, false); break;
        case 't': changeRectangle(params, true); break;
        default: return false;
        }
    } else if (intermediate == '*' && final == 'x') {
        attributeRectangle = params.at(0) == 2;
    } else if (intermediate == '\'' && (final == '}' || final == '~')) {
        shiftRegion(cursor.column, final == '}' ? n : -n); // DECIC, DECDC
    } else if (intermediate == ' ' && (final == '@' || final == 'A')) {
        shiftRegion(marginLeft, final == 'A' ? n : -n); // SL, SR
    } else {
        return false;
    }
    return true;
}

// DECCRA: Pts; Pls; Pbs; Prs; Pps; Ptd; Pld; Ppd, the pages ignored (there is one).
void TerminalCore::copyRectangle(const VtParams &params)
{
    TerminalGrid::Rect from;
    if (!rectangle(params, 0, &from))
        return;
    const TerminalGrid::Rect bounds = editBounds();
    const int toRow = bounds.top + params.valueOr(5, 1) - 1;
    const int toColumn = bounds.left + params.valueOr(6, 1) - 1;
    const int rows = std::min(from.bottom - from.top, bounds.bottom - toRow);
    const int columns = std::min(from.right - from.left, bounds.right - toColumn);
    cells.copyRect(toRow, toColumn, from.top, from.left, rows, columns);
}

// DECFRA: Pch; Pt; Pl; Pb; Pr. Only a printable character of one column fills: xterm refuses
// controls too, and a wide character cannot fill a rectangle of odd width.
void TerminalCore::fillRectangle(const VtParams &params)
{
    const char32_t c = char32_t(params.at(0));
    TerminalGrid::Rect area;
    if (characterWidth(c) != 1 || !rectangle(params, 1, &area))
        return;
    Cell fill = penCell();
    fill.ch = c;
    cells.fillRect(area, fill);
}

// DECCARA sets and resets (0, 1, 4, 5, 7 and 22, 24, 25, 27 in their order; none: nothing,
// as in xterm), DECRARA reverses (1, 4, 5, 7) the attributes from Pm on. The sets apply
// after the resets, so a reset takes back only the sets before it.
void TerminalCore::changeRectangle(const VtParams &params, bool reverse)
{
    TerminalGrid::Rect area;
    if (!rectangle(params, 0, &area))
        return;
    quint16 clear = 0;
    quint16 set = 0;
    quint16 toggle = 0;
    for (int i = 4; i < params.count(); ++i) {
        const int parameter = params.at(i);
        bool on = false;
        const quint16 attribute = parameter == 0 ? changeable : attributeOf(parameter, &on);
        if (reverse) {
            if (on)
                toggle ^= attribute;
        } else if (on) {
            set |= attribute;
        } else {
            clear |= attribute;
            set &= quint16(~attribute);
        }
    }
    if (clear || set || toggle)
        cells.changeAttributes(area, !attributeRectangle, clear, set, toggle);
}

// The region's rows from column left on move right (count > 0) or left; nothing when the
// cursor is outside the region, as for IL and DL.
// The region's text within the margins, from column left on; as xterm, nothing moves while the
// cursor is outside them.
void TerminalCore::shiftRegion(int left, int count)
{
    if (!insideRegion() || !insideMargins())
        return;
    cells.shiftColumns({scrollTop, left, scrollBottom, marginRight}, count, cursor.pen);
}

// DECBI and DECFI: the cursor moves one column, or at the edge the region's text moves under
// it; a pending wrap stays pending then, as in xterm.
void TerminalCore::backIndex()
{
    if (cursor.column == marginLeft) {
        shiftRegion(marginLeft, 1);
    } else if (cursor.column > 0) {
        --cursor.column;
        cursor.pendingWrap = false;
    }
}

void TerminalCore::forwardIndex()
{
    if (cursor.column == marginRight - 1) {
        shiftRegion(marginLeft, -1);
    } else if (cursor.column < cells.columns() - 1) {
        ++cursor.column;
        cursor.pendingWrap = false;
    }
}

// ED, EL and ECH keep the cells SPA guards; DECSED and DECSEL those DECSCA protects too.
void TerminalCore::eraseSpared(int top, int bottom, int left, int right, bool selective)
{
    if (!protectionUsed) {
        cells.erase(top, bottom, left, right, cursor.pen, false);
        return;
    }
    const quint16 spare = selective ? Cell::Guarded | Cell::Protected : Cell::Guarded;
    cells.eraseRect({top, left, bottom, right}, cursor.pen, spare);
}

// One protection at a time, as in xterm: DECSCA's, SPA's (Guarded) or none.
void TerminalCore::protect(quint16 attribute)
{
    cursor.pen.attributes &= quint16(~(Cell::Protected | Cell::Guarded));
    cursor.pen.attributes |= attribute;
    protectionUsed = protectionUsed || attribute != 0;
}
