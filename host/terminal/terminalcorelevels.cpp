#include "terminalcore.h"

// VT52 mode, as xterm has it: DECANM reset enters it, ESC < leaves it. Its sequences are ESC and
// one byte (ESC Y and two), which the parser takes as such while the mode is on.
void TerminalCore::vt52Escape(char final)
{
    if (std::string_view("ABCDHIJK").find(final) != std::string_view::npos)
        lastPrinted.row = -1;
    switch (final) {
    case 'A': moveBy(-1, 0); break;
    case 'B': moveBy(1, 0); break;
    case 'C': moveBy(0, 1); break;
    case 'D': cursorBack(1); break;
    case 'F': cursor.charsets.designated[0] = 'V'; break; // graphics
    case 'G': cursor.charsets.designated[0] = 'B'; break;
    case 'H': moveTo(0, 0); break;
    case 'I': reverseIndex(); break;
    case 'J': eraseDisplay(0, false); break;
    case 'K': eraseLine(0, false); break;
    case 'Z': reply("\x1b/Z"); break; // a VT52 without copier or printer
    case '=': mode.input.applicationKeypad = true; break;
    case '>': mode.input.applicationKeypad = false; break;
    case '<': setVt52(false); break;
    default: break;
    }
}

// Out of the screen clamps to its edge, as xterm does (a VT52 ignored such a move).
void TerminalCore::cursorAddress(int row, int column)
{
    lastGraphic = 0;
    lastPrinted.row = -1;
    changed();
    if (mode.input.vt52)
        moveTo(row, column);
}

// Entering drops the character sets; leaving, xterm comes back at the VT100 level, where
// DECSCL is not reported.
void TerminalCore::setVt52(bool on)
{
    if (on == mode.input.vt52)
        return;
    mode.input.vt52 = on;
    parser.setVt52(on);
    if (on) {
        cursor.charsets = Charsets();
        singleShift = -1;
        level = 0;
    } else {
        level = 1;
    }
}

// DECSCL: a soft reset at the level asked, up to xterm's own (VT420). 8-bit controls stay off
// at every level, so replies are 7-bit whatever Pc asks.
void TerminalCore::selectConformance(const VtParams &params)
{
    const int asked = params.at(0) - 60;
    if (asked < 1 || asked > 4)
        return;
    resetState(false);
    level = asked;
}

// DECCOLM, when mode 40 allows it, as xterm: 132 or 80 columns (also from another width), the
// screen cleared, no region, the cursor home. The window is asked to follow. xterm 379 has no
// DECNCSM (mode 95) to keep the screen, and neither has the core.
void TerminalCore::switchColumns(bool wide)
{
    if (!mode.allowColumnSwitch)
        return;
    const int columns = wide ? 132 : 80;
    columns132 = wide;
    if (columns != cells.columns()) {
        resize(cells.rows(), columns);
        events.columns = columns;
    }
    cells.erase(0, cells.rows(), 0, cells.columns(), Cell(), false);
    scrollTop = 0;
    scrollBottom = cells.rows();
    resetMargins();
    moveTo(0, 0);
}
