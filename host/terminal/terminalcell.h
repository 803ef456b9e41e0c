#pragma once

#include <QtGlobal>

// A colour as the program chose it; the screen turns it into RGB.
struct TerminalColour
{
    enum Kind : quint8 { Default, Indexed, Rgb };
    quint8 kind = Default;
    quint8 red = 0; // the index for Indexed
    quint8 green = 0;
    quint8 blue = 0;
    bool operator==(const TerminalColour &other) const
    {
        return kind == other.kind && red == other.red && green == other.green
               && blue == other.blue;
    }
    bool operator!=(const TerminalColour &other) const { return !(*this == other); }
};

// One cell of the screen. An empty cell has ch 0; combining is the first combining character,
// if any.
struct TerminalCell
{
    // The right half of a wide character.
    static constexpr char32_t WideTail = 0xffffffffu;
    enum Attribute : quint8 {
        Bold = 1,
        Italic = 2,
        Underline = 4,
        Reverse = 8,
        Strike = 16,
        Blink = 32,
        Protected = 64,
    };

    char32_t ch = 0;
    char32_t combining = 0;
    TerminalColour foreground;
    TerminalColour background;
    quint8 attributes = 0;
    quint8 width = 1;

    // Nothing shows in it: no character, and no background of its own.
    bool isBlank() const
    {
        return ch == 0 && background.kind == TerminalColour::Default && !(attributes & Reverse);
    }
};
