#include "cellstyle.h"

#include <utility>

// A cell's own reverse video, the screen's (DECSCNM) and the selection's each swap the colours,
// so selected text stays as readable as it was. With the focus the cursor is a block, one more
// swap; without it, or on selected text, whose colours are swapped already, it is an outline in
// the colour of the text it is on. A cursor the program shaped as an underline or a bar swaps
// nothing. A cursor colour the program set fills the block.
CellStyle cellStyle(const TerminalScreen &screen, const TerminalScreen::Cell &cell,
                    const CellPlace &place)
{
    CellStyle style;
    style.foreground = screen.rgb(cell.foreground, true);
    style.background = screen.rgb(cell.background, false);
    using Shape = TerminalScreen::CursorShape;
    const Shape shape = screen.cursorShape();
    const bool focusedCursor = place.cursor && place.focused && !place.selected;
    const bool cursorBlock = focusedCursor && shape == Shape::Block;
    const bool ownReverse = cell.attributes & TerminalScreen::Reverse;
    const bool found = place.found && !place.selected;
    if (found) {
        style.foreground = FoundForeground;
        style.background = FoundBackground;
    }
    if (found ? cursorBlock
              : (ownReverse != screen.reverseVideo()) != (place.selected != cursorBlock))
        std::swap(style.foreground, style.background);
    // A block in the colour the program gave the cursor, as xterm paints it, the text on it in
    // the colour it had on the cell.
    if (cursorBlock && screen.cursorColourSet())
        style.background = screen.cursorColour();
    style.cursorOutline = place.cursor && !focusedCursor;
    style.cursorUnderline = focusedCursor && shape == Shape::Underline;
    style.cursorBar = focusedCursor && shape == Shape::Bar;
    // Dim text halfway to its background.
    if (cell.attributes & TerminalScreen::Dim) {
        const auto half = [&style](int shift) {
            const int from = int((style.foreground >> shift) & 0xff);
            const int to = int((style.background >> shift) & 0xff);
            return QRgb((from + to) / 2) << shift;
        };
        style.foreground = 0xff000000u | half(16) | half(8) | half(0);
    }
    style.concealed = cell.attributes & TerminalScreen::Concealed;
    style.font = ((cell.attributes & TerminalScreen::Bold) ? 1 : 0)
                 + ((cell.attributes & TerminalScreen::Italic) ? 2 : 0);
    style.underline = cell.attributes & TerminalScreen::Underline;
    if (cell.underlineStyle != TerminalScreen::Cell::NoUnderline)
        style.underlineShape = cell.underlineStyle;
    style.strike = cell.attributes & TerminalScreen::Strike;
    // Blinking text in its hidden phase keeps its fill, as in xterm, and loses the rest.
    if ((cell.attributes & TerminalScreen::Blink) && place.blinkHidden) {
        style.concealed = true;
        style.underline = false;
        style.strike = false;
    }
    return style;
}
