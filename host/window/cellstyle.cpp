#include "cellstyle.h"

#include <utility>

// A cell's own reverse video, the screen's (DECSCNM) and the selection's each swap the colours,
// so selected text stays as readable as it was. With the focus the cursor is a block, one more
// swap; without it, or on selected text, whose colours are swapped already, it is an outline in
// the colour of the text it is on.
CellStyle cellStyle(const TerminalScreen &screen, const TerminalScreen::Cell &cell,
                    const CellPlace &place)
{
    CellStyle style;
    style.foreground = screen.rgb(cell.foreground, true);
    style.background = screen.rgb(cell.background, false);
    const bool cursorBlock = place.cursor && place.focused && !place.selected;
    const bool ownReverse = cell.attributes & TerminalScreen::Reverse;
    if ((ownReverse != screen.reverseVideo()) != (place.selected != cursorBlock))
        std::swap(style.foreground, style.background);
    style.cursorOutline = place.cursor && !cursorBlock;
    style.font = ((cell.attributes & TerminalScreen::Bold) ? 1 : 0)
                 + ((cell.attributes & TerminalScreen::Italic) ? 2 : 0);
    style.underline = cell.attributes & TerminalScreen::Underline;
    style.strike = cell.attributes & TerminalScreen::Strike;
    return style;
}
