#pragma once

#include "terminal/terminalscreen.h"

#include <QRgb>

// Where a cell is painted, for how it looks.
struct CellPlace
{
    bool selected = false;
    bool found = false; // in a match of the search
    bool cursor = false; // the cursor is on it and shown
    bool focused = false; // the view has the focus and takes input
    bool blinkHidden = false; // blinking text is in the hidden part of its cycle
};

// How one cell is painted: its colours after every reversal, its font and decorations.
struct CellStyle
{
    QRgb foreground = 0;
    QRgb background = 0;
    int font = 0; // 0 regular, 1 bold, 2 italic, 3 bold italic
    bool cursorOutline = false; // an outline in the foreground colour
    // With the focus, the program's choice of cursor other than a block: a line under the
    // cell or a bar at its left, in the foreground colour.
    bool cursorUnderline = false;
    bool cursorBar = false;
    bool concealed = false; // the text is not drawn
    bool underline = false;
    int underlineShape = TerminalScreen::Cell::Single; // how, when underline
    bool strike = false;
};

// The colours of a search's match, whatever the program's; a selected match is painted as
// selected.
constexpr QRgb FoundForeground = 0xff000000u;
constexpr QRgb FoundBackground = 0xffffd75fu;

CellStyle cellStyle(const TerminalScreen &screen, const TerminalScreen::Cell &cell,
                    const CellPlace &place);
