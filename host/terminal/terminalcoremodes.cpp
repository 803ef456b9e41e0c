#include "terminalcore.h"

namespace {

using MouseTracking = TerminalCore::MouseTracking;
using MouseEncoding = TerminalCore::MouseEncoding;

MouseTracking trackingOf(int mode)
{
    switch (mode) {
    case 9: return MouseTracking::Press;
    case 1000: return MouseTracking::PressRelease;
    case 1002: return MouseTracking::ButtonMotion;
    case 1003: return MouseTracking::AnyMotion;
    default: return MouseTracking::Off;
    }
}

MouseEncoding encodingOf(int mode)
{
    switch (mode) {
    case 1005: return MouseEncoding::Utf8;
    case 1006: return MouseEncoding::Sgr;
    case 1015: return MouseEncoding::Urxvt;
    default: return MouseEncoding::Default;
    }
}

void setFlag(quint16 &attributes, quint16 flag, bool on)
{
    attributes = on ? quint16(attributes | flag) : quint16(attributes & ~flag);
}

} // namespace

// Every parameter of the sequence counts: ncurses sets several modes in one.
void TerminalCore::setModes(const VtParams &params, bool dec, bool on)
{
    for (int i = 0; i < params.count(); ++i) {
        if (params.isSubParameter(i))
            continue;
        const int which = params.at(i);
        if (dec)
            setDecMode(which, on);
        else if (which == 4)
            mode.insert = on;
        else if (which == 20)
            mode.input.newline = on;
    }
}

void TerminalCore::setDecMode(int which, bool on)
{
    switch (which) {
    case 1: mode.input.applicationCursorKeys = on; break;
    case 3:
        // The window keeps its width; the rest of the switch to 80 or 132 columns, as xterm
        // does it when allowed: a clear screen, no margins, the cursor home.
        if (mode.allowColumnSwitch) {
            cells.erase(0, cells.rows(), 0, cells.columns(), Cell(), false);
            scrollTop = 0;
            scrollBottom = cells.rows();
            moveTo(0, 0);
        }
        break;
    case 40: mode.allowColumnSwitch = on; break;
    case 5: mode.reverseVideo = on; break;
    case 6:
        cursor.origin = mode.origin = on;
        moveTo(0, 0);
        break;
    case 7: mode.autowrap = on; break;
    case 12: mode.cursorBlinks = on; break;
    case 25: mode.cursorVisible = on; break;
    case 45: mode.reverseWrap = on; break;
    case 66: mode.input.applicationKeypad = on; break;
    case 67: mode.input.backarrowSendsBackspace = on; break;
    case 9: case 1000: case 1002: case 1003:
        mode.input.mouseTracking = on ? trackingOf(which) : MouseTracking::Off;
        break;
    case 1004: mode.input.focusEvents = on; break;
    case 1005: case 1006: case 1015:
        if (on)
            mode.input.mouseEncoding = encodingOf(which);
        else if (mode.input.mouseEncoding == encodingOf(which))
            mode.input.mouseEncoding = MouseEncoding::Default;
        break;
    case 1007: mode.alternateScroll = on; break;
    case 2004: mode.input.bracketedPaste = on; break;
    default: setScreenMode(which, on); break;
    }
}

// The alternate screens and the cursor saved with them.
void TerminalCore::setScreenMode(int which, bool on)
{
    switch (which) {
    case 47: switchScreen(on, false); break;
    case 1047:
        if (!on && cells.alternate())
            cells.erase(0, cells.rows(), 0, cells.columns(), Cell(), false);
        switchScreen(on, false);
        break;
    case 1048:
        if (on)
            saveCursor();
        else
            restoreCursor();
        break;
    case 1049:
        // As xterm: the cursor is saved, or restored, also when the screen shown is the one
        // asked for already; the alternate screen is cleared only on the way there.
        if (on) {
            saveCursor();
            switchScreen(true, true);
        } else {
            switchScreen(false, false);
            restoreCursor();
        }
        break;
    default: break;
    }
}

// 1 set, 2 reset, 0 not a mode we know: a program asks to learn what it may use.
int TerminalCore::decModeState(int which) const
{
    const auto state = [](bool on) { return on ? 1 : 2; };
    switch (which) {
    case 1: return state(mode.input.applicationCursorKeys);
    case 40: return state(mode.allowColumnSwitch);
    case 5: return state(mode.reverseVideo);
    case 6: return state(cursor.origin);
    case 7: return state(mode.autowrap);
    case 12: return state(mode.cursorBlinks);
    case 25: return state(mode.cursorVisible);
    case 45: return state(mode.reverseWrap);
    case 66: return state(mode.input.applicationKeypad);
    case 67: return state(mode.input.backarrowSendsBackspace);
    case 9: case 1000: case 1002: case 1003:
        return state(mode.input.mouseTracking == trackingOf(which));
    case 1004: return state(mode.input.focusEvents);
    case 1005: case 1006: case 1015: return state(mode.input.mouseEncoding == encodingOf(which));
    case 1007: return state(mode.alternateScroll);
    case 47: case 1047: case 1049: return state(cells.alternate());
    case 1048: return 2;
    case 2004: return state(mode.input.bracketedPaste);
    default: return 0;
    }
}

void TerminalCore::reportMode(int which, bool dec)
{
    int state = 0;
    if (dec)
        state = decModeState(which);
    else if (which == 4)
        state = mode.insert ? 1 : 2;
    else if (which == 20)
        state = mode.input.newline ? 1 : 2;
    else if (which == 1 || which == 5 || which == 7 || which == 10 || which == 11
             || (which >= 13 && which <= 19))
        state = 4; // the ECMA-48 modes that xterm tells as permanently reset
    reply(QByteArray(dec ? "\x1b[?" : "\x1b[") + QByteArray::number(which) + ';'
          + QByteArray::number(state) + "$y");
}

void TerminalCore::selectGraphics(const VtParams &params)
{
    const int count = std::max(1, params.count());
    for (int i = 0; i < count; ++i) {
        if (!params.isSubParameter(i))
            i = selectGraphic(params, i);
    }
}

// One attribute of an SGR; returns the index of the last parameter it took.
int TerminalCore::selectGraphic(const VtParams &params, int i)
{
    Cell &pen = cursor.pen;
    const int value = params.at(i);
    switch (value) {
    case 0:
        pen.attributes &= Cell::Protected | Cell::Guarded;
        pen.foreground = pen.background = TerminalColour();
        pen.underlineStyle = Cell::NoUnderline;
        break;
    case 1: setFlag(pen.attributes, Cell::Bold, true); break;
    case 2: setFlag(pen.attributes, Cell::Dim, true); break;
    case 3: setFlag(pen.attributes, Cell::Italic, true); break;
    case 4: setUnderline(params.subParameterCount(i) > 0 ? params.at(i + 1) : 1); break;
    case 5: case 6: setFlag(pen.attributes, Cell::Blink, true); break;
    case 7: setFlag(pen.attributes, Cell::Reverse, true); break;
    case 8: setFlag(pen.attributes, Cell::Concealed, true); break;
    case 9: setFlag(pen.attributes, Cell::Strike, true); break;
    case 21: setUnderline(Cell::Double); break;
    case 22: setFlag(pen.attributes, Cell::Bold | Cell::Dim, false); break;
    case 23: setFlag(pen.attributes, Cell::Italic, false); break;
    case 24: setUnderline(Cell::NoUnderline); break;
    case 25: setFlag(pen.attributes, Cell::Blink, false); break;
    case 27: setFlag(pen.attributes, Cell::Reverse, false); break;
    case 28: setFlag(pen.attributes, Cell::Concealed, false); break;
    case 29: setFlag(pen.attributes, Cell::Strike, false); break;
    case 38: return extendedColour(params, i, &pen.foreground);
    case 39: pen.foreground = TerminalColour(); break;
    case 48: return extendedColour(params, i, &pen.background);
    case 49: pen.background = TerminalColour(); break;
    case 58: { // the underline's colour: not shown, but its parameters are its own
        TerminalColour ignored;
        return extendedColour(params, i, &ignored);
    }
    default:
        if (value >= 30 && value <= 37) {
            pen.foreground.kind = TerminalColour::Base;
            pen.foreground.red = quint8(value - 30);
        } else if (value >= 90 && value <= 97) {
            pen.foreground.kind = TerminalColour::Indexed;
            pen.foreground.red = quint8(value - 90 + 8);
        } else if ((value >= 40 && value <= 47) || (value >= 100 && value <= 107)) {
            pen.background.kind = TerminalColour::Indexed;
            pen.background.red = quint8(value >= 100 ? value - 100 + 8 : value - 40);
        }
        break;
    }
    return i;
}

void TerminalCore::setUnderline(int style)
{
    if (style < Cell::NoUnderline || style > Cell::Dashed)
        return;
    cursor.pen.underlineStyle = quint8(style);
    setFlag(cursor.pen.attributes, Cell::Underline, style != Cell::NoUnderline);
}

// 38;5;N, 38;2;R;G;B and their colon forms 38:5:N, 38:2::R:G:B and 38:2:R:G:B. Returns the
// index of the last parameter taken.
int TerminalCore::extendedColour(const VtParams &params, int index, TerminalColour *colour) const
{
    const int subs = params.subParameterCount(index);
    const int kind = params.at(index + 1);
    int first = index + 2; // of the values
    int last = index + 1;
    if (subs > 0) {
        last = index + subs;
        if (kind == 2 && subs >= 5) // a colour space identifier before the values
            first = index + 3;
    } else if (kind == 5) {
        last = index + 2;
    } else if (kind == 2) {
        last = index + 4;
    }
    const bool complete = last < params.count();
    if (complete && kind == 5 && last >= first && params.at(first) <= 255) {
        colour->kind = TerminalColour::Indexed;
        colour->red = quint8(params.at(first));
    } else if (complete && kind == 2 && last >= first + 2) {
        colour->kind = TerminalColour::Rgb;
        colour->red = quint8(std::min(params.at(first), 255));
        colour->green = quint8(std::min(params.at(first + 1), 255));
        colour->blue = quint8(std::min(params.at(first + 2), 255));
    }
    return std::max(index, std::min(last, params.count() - 1));
}

// Position, pending wrap, attributes, character sets and origin mode, one copy per screen.
void TerminalCore::saveCursor()
{
    saved[cells.alternate() ? 1 : 0] = cursor;
}

void TerminalCore::restoreCursor()
{
    const Cursor &from = saved[cells.alternate() ? 1 : 0];
    cursor = from;
    cursor.row = std::clamp(cursor.row, 0, cells.rows() - 1);
    if (cursor.column > cells.columns() - 1) {
        cursor.column = cells.columns() - 1;
        cursor.pendingWrap = false;
    }
    mode.origin = cursor.origin;
}

void TerminalCore::switchScreen(bool alternateOn, bool clear)
{
    if (alternateOn == cells.alternate())
        return;
    if (alternateOn)
        hiddenCursors.savedPrimary = hiddenCursors.primary = cursor.row;
    cells.setAlternate(alternateOn);
    if (alternateOn && clear)
        cells.erase(0, cells.rows(), 0, cells.columns(), Cell(), false);
    cells.damage(0, cells.rows() - 1);
}

void TerminalCore::setCursorStyle(int style)
{
    if (style > 6)
        return;
    mode.cursorShape = style <= 2 ? CursorShape::Block
                       : style <= 4 ? CursorShape::Underline
                                    : CursorShape::Bar;
    mode.cursorBlinks = style == 0 || style % 2 == 1;
}
