#pragma once

#include "terminalcell.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <string_view>

// The colours cells are shown in: the 256 of the palette and the default foreground and
// background, as they start and as the program changes and asks for them.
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

    Rgb defaultForeground() const { return foregroundRgb; }
    Rgb defaultBackground() const { return backgroundRgb; }
    Rgb colour(int index) const { return palette[size_t(index & 0xff)]; }
    Rgb rgb(const TerminalColour &colour, bool foreground) const;

    // OSC 4, 104, 10, 11, 110 or 111 (command), text what follows its number. Each answer to
    // a query goes on replies by itself, ended the way the query was. Whether a colour changed.
    bool command(int command, std::string_view text, bool endedByBell, QList<QByteArray> *replies);
    static bool parseColour(std::string_view text, Rgb *colour);

private:
    void paletteCommand(std::string_view text, bool endedByBell, QList<QByteArray> *replies,
                    bool *changed);
    void repaletteCommand(std::string_view text);
    void dynamicColour(int which, std::string_view text, bool endedByBell,
                       QList<QByteArray> *replies, bool *changed);

    std::array<Rgb, 256> palette;
    Rgb foregroundRgb;
    Rgb backgroundRgb;
};
