#include "terminalcore.h"

#include <utility>

namespace {

// SGR's parameters for a colour as xterm tells them: the 16 by their own numbers, the rest
// of the 256 and direct colours in the colon forms.
void appendColour(QByteArray &value, const TerminalColour &colour, int base, bool bold)
{
    int index = colour.red;
    switch (colour.kind) {
    case TerminalColour::Base:
        // Bold makes these bright, and xterm tells them so.
        index += bold ? 8 : 0;
        [[fallthrough]];
    case TerminalColour::Indexed:
        if (index < 8)
            value += ';' + QByteArray::number(base + index);
        else if (index < 16)
            value += ';' + QByteArray::number(base + 60 + index - 8);
        else
            value += ';' + QByteArray::number(base + 8) + ":5:" + QByteArray::number(index);
        break;
    case TerminalColour::Rgb:
        value += ';' + QByteArray::number(base + 8) + ":2::" + QByteArray::number(colour.red)
                 + ':' + QByteArray::number(colour.green) + ':' + QByteArray::number(colour.blue);
        break;
    default:
        break;
    }
}

} // namespace

// DECRQSS: the settings xterm tells, of those the core has; any other is answered as not
// valid, as xterm answers it.
void TerminalCore::requestSetting(std::string_view setting)
{
    QByteArray value;
    if (setting == "m") {
        const Cell &pen = cursor.pen;
        const bool bold = pen.attributes & Cell::Bold;
        value = "0";
        // In xterm's order.
        if (bold)
            value += ";1";
        if (pen.attributes & Cell::Underline) {
            if (pen.underlineStyle == Cell::Double)
                value += ";21";
            else if (pen.underlineStyle > Cell::Double)
                value += ";4:" + QByteArray::number(pen.underlineStyle);
            else
                value += ";4";
        }
        static const std::pair<quint16, const char *> flags[] = {
            {Cell::Blink, ";5"}, {Cell::Reverse, ";7"}, {Cell::Concealed, ";8"},
            {Cell::Dim, ";2"}, {Cell::Italic, ";3"}, {Cell::Strike, ";9"},
        };
        for (const auto &[flag, text] : flags) {
            if (pen.attributes & flag)
                value += text;
        }
        appendColour(value, pen.foreground, 30, bold);
        appendColour(value, pen.background, 40, false);
        value += 'm';
    } else if (setting == "r") { // DECSTBM
        value = QByteArray::number(scrollTop + 1) + ';' + QByteArray::number(scrollBottom) + 'r';
    } else if (setting == "s") { // DECSLRM
        value = QByteArray::number(marginLeft + 1) + ';' + QByteArray::number(marginRight) + 's';
    } else if (setting == " q") { // DECSCUSR
        const int shape = mode.cursorShape == CursorShape::Block       ? 1
                          : mode.cursorShape == CursorShape::Underline ? 3
                                                                       : 5;
        value = QByteArray::number(shape + (mode.cursorBlinks ? 0 : 1)) + " q";
    } else if (setting == "\"q") { // DECSCA
        value = (cursor.pen.attributes & Cell::Protected) ? "1\"q" : "0\"q";
    } else if (setting == "\"p") { // DECSCL, with 7-bit controls; a VT100 has no DECRQSS for it
        if (level < 2)
            return;
        value = QByteArray::number(60 + level) + ";1\"p";
    } else if (setting == "t") { // DECSLPP
        value = QByteArray::number(cells.rows()) + 't';
    } else if (setting == "$|") { // DECSCPP
        value = QByteArray::number(cells.columns()) + "$|";
    } else if (setting == "*|") { // DECSNLS
        value = QByteArray::number(cells.rows()) + "*|";
    }
    reply(value.isEmpty() ? QByteArray("\x1bP0$r\x1b\\") : "\x1bP1$r" + value + "\x1b\\");
}
