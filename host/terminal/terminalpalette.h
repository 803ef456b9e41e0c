#pragma once

#include "terminalcell.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <string_view>

// The colours cells are shown in: the 256 of the palette, xterm's special colours (bold,
// underline, blink, reverse, italic) and its dynamic colours (foreground, background, cursor,
// pointer, Tek and highlight), as they start and as the program changes and asks for them.
class TerminalPalette
{
public:
    using Rgb = quint32; // 0xffRRGGBB
    static constexpr Rgb rgbOf(int red, int green, int blue)
    {
        return 0xff000000u | quint32(red & 0xff) << 16 | quint32(green & 0xff) << 8
               | quint32(blue & 0xff);
    }

    TerminalPalette();

    Rgb defaultForeground() const { return dynamic[0]; }
    Rgb defaultBackground() const { return dynamic[1]; }
    Rgb colour(int index) const { return palette[size_t(index & 0xff)]; }
    Rgb cursorColour() const { return dynamic[CursorColour - FirstDynamic]; }
    // Whether the cursor's colour is another than it started as (OSC 12, until OSC 112).
    bool cursorColourSet() const;
    Rgb rgb(const TerminalColour &colour, bool foreground) const;

    // OSC 4, 5, 10-19, 104, 105 or 110-119 (command), text what follows its number. Each
    // answer to a query goes on replies by itself, ended the way the query was. Whether a
    // colour changed.
    bool command(int command, std::string_view text, bool endedByBell, QList<QByteArray> *replies);
    // Any colour XParseColor takes: a name of X's rgb.txt, #RGB, rgb:, rgbi:, the CIE forms and
    // TekHVC; false, and colour untouched, for anything else.
    static bool parseColour(std::string_view text, Rgb *colour);

    static constexpr int SpecialColours = 5;
    static constexpr int FirstDynamic = 10;
    static constexpr int CursorColour = 12;
    static constexpr int LastDynamic = 19;

private:
    void paletteCommand(int command, std::string_view text, bool endedByBell,
                        QList<QByteArray> *replies, bool *changed);
    void repaletteCommand(int command, std::string_view text);
    void dynamicColour(int which, std::string_view text, bool endedByBell,
                       QList<QByteArray> *replies, bool *changed);
    Rgb *entry(int command, int index);

    std::array<Rgb, 256> palette;
    std::array<Rgb, SpecialColours> special;
    std::array<Rgb, LastDynamic - FirstDynamic + 1> dynamic;
};
