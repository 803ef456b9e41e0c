#include "terminalcore.h"

#include <algorithm>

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

// Each mode a program may set or ask about, ANSI and DEC private: how it is set and read, or
// what DECRQM tells of one the core has fixed. Set and reset (SM, RM), DECRQM and the private
// modes' save and restore (XTSAVE, XTRESTORE) all go by this one table.
struct TerminalCore::ModeEntry
{
    quint16 number;
    bool dec;
    // 3 permanently set, 4 permanently reset, as DECRQM tells it; 0 for a mode that changes.
    quint8 fixed;
    bool Modes::*flag; // a plain flag,
    bool InputModes::*input; // or one the input encoder reads,
    bool (*read)(const TerminalCore &, int number); // or one with more to it
    void (*write)(TerminalCore &, int number, bool on);

    static constexpr ModeEntry plain(int number, bool dec, bool Modes::*flag)
    {
        return {quint16(number), dec, 0, flag, nullptr, nullptr, nullptr};
    }
    static constexpr ModeEntry forInput(int number, bool dec, bool InputModes::*input)
    {
        return {quint16(number), dec, 0, nullptr, input, nullptr, nullptr};
    }
    static constexpr ModeEntry fixedAs(int number, bool dec, int state)
    {
        return {quint16(number), dec, quint8(state), nullptr, nullptr, nullptr, nullptr};
    }
    static constexpr ModeEntry custom(int number, bool (*read)(const TerminalCore &, int),
                                      void (*write)(TerminalCore &, int, bool))
    {
        return {quint16(number), true, 0, nullptr, nullptr, read, write};
    }
};

const TerminalCore::ModeEntry *TerminalCore::findMode(int number, bool dec)
{
    using Entry = ModeEntry;
    constexpr int PermanentlySet = 3;
    constexpr int PermanentlyReset = 4;
    // One tracking mode and one encoding at a time: setting one replaces the other.
    const auto tracking = [](const TerminalCore &t, int which) {
        return t.mode.input.mouseTracking == trackingOf(which);
    };
    const auto setTracking = [](TerminalCore &t, int which, bool on) {
        t.mode.input.mouseTracking = on ? trackingOf(which) : MouseTracking::Off;
    };
    const auto encoding = [](const TerminalCore &t, int which) {
        return t.mode.input.mouseEncoding == encodingOf(which);
    };
    const auto setEncoding = [](TerminalCore &t, int which, bool on) {
        if (on)
            t.mode.input.mouseEncoding = encodingOf(which);
        else if (t.mode.input.mouseEncoding == encodingOf(which))
            t.mode.input.mouseEncoding = MouseEncoding::Default;
    };
    static const Entry table[] = {
        // ANSI modes. Those the core does not have are fixed as xterm has them, but KAM
        // (the keyboard is never locked) and CRM (controls never shown) which xterm has.
        Entry::plain(4, false, &Modes::insert), // IRM
        Entry::forInput(20, false, &InputModes::newline), // LNM
        Entry::fixedAs(1, false, PermanentlyReset), // GATM
        Entry::fixedAs(2, false, PermanentlyReset), // KAM
        Entry::fixedAs(3, false, PermanentlyReset), // CRM
        Entry::fixedAs(5, false, PermanentlyReset), // SRTM
        Entry::fixedAs(7, false, PermanentlyReset), // VEM
        Entry::fixedAs(10, false, PermanentlyReset), // HEM
        Entry::fixedAs(11, false, PermanentlyReset), // PUM
        Entry::fixedAs(12, false, PermanentlySet), // SRM: no local echo
        Entry::fixedAs(13, false, PermanentlyReset), Entry::fixedAs(14, false, PermanentlyReset),
        Entry::fixedAs(15, false, PermanentlyReset), Entry::fixedAs(16, false, PermanentlyReset),
        Entry::fixedAs(17, false, PermanentlyReset), Entry::fixedAs(18, false, PermanentlyReset),
        Entry::fixedAs(19, false, PermanentlyReset),

        // DEC private modes.
        Entry::forInput(1, true, &InputModes::applicationCursorKeys), // DECCKM
        Entry::custom(
            2, [](const TerminalCore &t, int) { return !t.mode.input.vt52; }, // DECANM
            [](TerminalCore &t, int, bool on) {
                // Only reset counts: in VT52 mode no CSI is taken, ESC < leaves it.
                if (!on)
                    t.setVt52(true);
            }),
        Entry::custom(
            3, [](const TerminalCore &t, int) { return t.columns132; }, // DECCOLM
            [](TerminalCore &t, int, bool on) { t.switchColumns(on); }),
        Entry::fixedAs(4, true, PermanentlyReset), // DECSCLM: jump scrolling only
        Entry::plain(5, true, &Modes::reverseVideo), // DECSCNM
        Entry::custom(
            6, [](const TerminalCore &t, int) { return t.cursor.origin; }, // DECOM
            [](TerminalCore &t, int, bool on) {
                t.cursor.origin = t.mode.origin = on;
                t.moveTo(0, 0);
            }),
        Entry::plain(7, true, &Modes::autowrap), // DECAWM
        Entry::fixedAs(8, true, PermanentlyReset), // DECARM: the system repeats keys
        Entry::plain(12, true, &Modes::cursorBlinks),
        Entry::fixedAs(18, true, PermanentlyReset), // DECPFF: no printer
        Entry::fixedAs(19, true, PermanentlyReset), // DECPEX
        Entry::plain(25, true, &Modes::cursorVisible), // DECTCEM
        Entry::fixedAs(35, true, PermanentlyReset), // DECHEBM: no other keyboard mapping
        Entry::plain(40, true, &Modes::allowColumnSwitch),
        Entry::fixedAs(42, true, PermanentlyReset), // DECNRCM: no national sets
        Entry::plain(45, true, &Modes::reverseWrap),
        Entry::fixedAs(46, true, PermanentlyReset), // logging
        Entry::forInput(66, true, &InputModes::applicationKeypad), // DECNKM
        Entry::custom(
            69, [](const TerminalCore &t, int) { return t.mode.leftRightMargins; }, // DECLRMM
            [](TerminalCore &t, int, bool on) {
                t.mode.leftRightMargins = on;
                if (!on)
                    t.resetMargins();
            }),
        Entry::forInput(67, true, &InputModes::backarrowSendsBackspace), // DECBKM
        Entry::forInput(1004, true, &InputModes::focusEvents),
        Entry::plain(1007, true, &Modes::alternateScroll),
        Entry::plain(1045, true, &Modes::reverseWrapExtended),
        Entry::forInput(2004, true, &InputModes::bracketedPaste),
        Entry::custom(9, tracking, setTracking), Entry::custom(1000, tracking, setTracking),
        Entry::custom(1002, tracking, setTracking), Entry::custom(1003, tracking, setTracking),
        Entry::custom(1005, encoding, setEncoding), Entry::custom(1006, encoding, setEncoding),
        Entry::custom(1015, encoding, setEncoding),
        // The alternate screens and the cursor saved with them; each of them tells whether the
        // alternate screen is shown, as xterm does.
        Entry::custom(
            47, [](const TerminalCore &t, int) { return t.cells.alternate(); },
            [](TerminalCore &t, int, bool on) { t.switchScreen(on, false); }),
        Entry::custom(
            1047, [](const TerminalCore &t, int) { return t.cells.alternate(); },
            [](TerminalCore &t, int, bool on) {
                if (!on && t.cells.alternate())
                    t.cells.erase(0, t.cells.rows(), 0, t.cells.columns(), Cell(), false);
                t.switchScreen(on, false);
            }),
        Entry::custom(
            1048, [](const TerminalCore &, int) { return true; }, // as xterm tells it, always set
            [](TerminalCore &t, int, bool on) {
                if (on)
                    t.saveCursor();
                else
                    t.restoreCursor();
            }),
        Entry::custom(
            1049, [](const TerminalCore &t, int) { return t.cells.alternate(); },
            [](TerminalCore &t, int, bool on) {
                // As xterm: the cursor is saved, or restored, also when the screen shown is
                // the one asked for already; the alternate screen is cleared only on the way
                // there.
                if (on) {
                    t.saveCursor();
                    t.switchScreen(true, true);
                } else {
                    t.switchScreen(false, false);
                    t.restoreCursor();
                }
            }),
    };
    for (const Entry &entry : table) {
        if (entry.number == number && entry.dec == dec)
            return &entry;
    }
    return nullptr;
}

// 1 set, 2 reset, 3 and 4 permanently so; 0 not a mode we know.
int TerminalCore::modeState(const ModeEntry *entry) const
{
    if (!entry)
        return 0;
    if (entry->fixed)
        return entry->fixed;
    bool on = false;
    if (entry->flag)
        on = mode.*(entry->flag);
    else if (entry->input)
        on = mode.input.*(entry->input);
    else
        on = entry->read(*this, entry->number);
    return on ? 1 : 2;
}

void TerminalCore::setMode(const ModeEntry *entry, bool on)
{
    if (!entry || entry->fixed)
        return;
    if (entry->flag)
        mode.*(entry->flag) = on;
    else if (entry->input)
        mode.input.*(entry->input) = on;
    else
        entry->write(*this, entry->number, on);
}

// Every parameter of the sequence counts: ncurses sets several modes in one.
void TerminalCore::setModes(const VtParams &params, bool dec, bool on)
{
    for (int i = 0; i < params.count(); ++i) {
        if (!params.isSubParameter(i))
            setMode(findMode(params.at(i), dec), on);
    }
}

// XTSAVE: one saved state for each private mode, the last one saved, kept across resets as
// xterm keeps it.
void TerminalCore::saveModes(const VtParams &params)
{
    for (int i = 0; i < params.count(); ++i) {
        const ModeEntry *entry = params.isSubParameter(i) ? nullptr : findMode(params.at(i), true);
        const int state = modeState(entry);
        if (state != 1 && state != 2)
            continue;
        const auto it = std::find_if(savedModes.begin(), savedModes.end(),
                                     [entry](const SavedMode &m) { return m.entry == entry; });
        if (it != savedModes.end())
            it->on = state == 1;
        else
            savedModes.push_back({entry, state == 1});
    }
}

// XTRESTORE: each mode named that was saved goes back to that state, with what setting it
// does (the screen switched, the cursor homed), as in xterm.
void TerminalCore::restoreModes(const VtParams &params)
{
    for (int i = 0; i < params.count(); ++i) {
        const ModeEntry *entry = params.isSubParameter(i) ? nullptr : findMode(params.at(i), true);
        for (const SavedMode &saved : savedModes) {
            if (entry && saved.entry == entry)
                setMode(entry, saved.on);
        }
    }
}

// The number as the parser kept it, which bounds it as xterm's own parser does (to 65535).
void TerminalCore::reportMode(int which, bool dec)
{
    reply(QByteArray(dec ? "\x1b[?" : "\x1b[") + QByteArray::number(which) + ';'
          + QByteArray::number(modeState(findMode(which, dec))) + "$y");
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
    } else if (complete && kind == 2 && last >= first + 2 && params.at(first) <= 255
               && params.at(first + 1) <= 255 && params.at(first + 2) <= 255) {
        colour->kind = TerminalColour::Rgb;
        colour->red = quint8(params.at(first));
        colour->green = quint8(params.at(first + 1));
        colour->blue = quint8(params.at(first + 2));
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
    // In origin mode within the region and the margins set since, as xterm puts it back.
    const bool origin = cursor.origin;
    cursor.row = std::clamp(cursor.row, origin ? scrollTop : 0,
                            origin ? scrollBottom - 1 : cells.rows() - 1);
    const int left = origin ? marginLeft : 0;
    const int right = origin ? marginRight - 1 : cells.columns() - 1;
    if (cursor.column < left || cursor.column > right) {
        cursor.column = std::clamp(cursor.column, left, right);
        cursor.pendingWrap = false;
    }
    mode.origin = cursor.origin;
}

void TerminalCore::switchScreen(bool alternateOn, bool clear)
{
    if (alternateOn == cells.alternate())
        return;
    if (alternateOn) {
        hiddenCursors.savedPrimary = hiddenCursors.primary = cursor.row;
        hiddenCursors.column = cursor.column;
        hiddenCursors.pendingWrap = cursor.pendingWrap;
    }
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
