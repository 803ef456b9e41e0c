#include "terminalcore.h"

// DECSLRM: first and last count from 1; margins of less than two columns are refused, as
// xterm refuses them, and the cursor goes home as after DECSTBM.
void TerminalCore::setMargins(int first, int last)
{
    last = std::min(last, cells.columns());
    if (first >= last)
        return;
    marginLeft = first - 1;
    marginRight = last;
    moveTo(0, 0);
}

void TerminalCore::resetMargins()
{
    marginLeft = 0;
    marginRight = cells.columns();
}

// To the left margin, or to the first column from left of it, as in xterm (in origin mode
// the cursor is never left of it).
void TerminalCore::carriageReturn()
{
    cursor.column = cursor.origin || cursor.column >= marginLeft ? marginLeft : 0;
    cursor.pendingWrap = false;
}

// Past the last column text goes to before it wraps: the right margin, but for a cursor
// that was put right of it, which writes on to the screen's edge.
int TerminalCore::rightEdge() const
{
    return cursor.column < marginRight ? marginRight : cells.columns();
}

// The rows [top, bottom of the region) within the left and right margins move up (count > 0)
// or down. Only lines that leave the whole width of the screen can go to the scrollback.
void TerminalCore::scrollRegion(int top, int count, bool intoScrollback)
{
    if (marginLeft == 0 && marginRight == cells.columns())
        cells.scroll(top, scrollBottom, count, cursor.pen, intoScrollback);
    else
        cells.scrollColumns(top, scrollBottom, marginLeft, marginRight, count, cursor.pen);
    changed();
}
