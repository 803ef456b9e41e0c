#pragma once

#include <QtGlobal>

#include <type_traits>

// A colour as the program chose it; the screen turns it into RGB.
struct TerminalColour
{
    // Base is one of the first 8 colours chosen by SGR 30-37, the only ones bold brightens.
    enum Kind : quint8 { Default, Indexed, Rgb, Base };
    quint8 kind = Default;
    quint8 red = 0; // the index for Indexed and Base
    quint8 green = 0;
    quint8 blue = 0;
    bool operator==(const TerminalColour &other) const
    {
        return kind == other.kind && red == other.red && green == other.green
               && blue == other.blue;
    }
    bool operator!=(const TerminalColour &other) const { return !(*this == other); }
};

// One cell of the screen. An empty cell has ch 0, and every byte of it is 0, so that rows blank
// as fast as memory clears. combining is 0, the one combining character of the cell, or for
// several of them a key that the marks table of the cell's grid turns back into them.
struct TerminalCell
{
    // The right half of a wide character.
    static constexpr char32_t WideTail = 0xffffffffu;
    enum Attribute : quint16 {
        Bold = 1,
        Italic = 2,
        Underline = 4, // in the style underlineStyle says
        Reverse = 8,
        Strike = 16,
        Blink = 32,
        Protected = 64,
        Dim = 128,
        Concealed = 256,
        // Kept from ED, EL and ECH (SPA); Protected is DECSCA's, kept from the selective erases.
        Guarded = 512,
    };
    enum UnderlineStyle : quint8 { NoUnderline, Single, Double, Curly, Dotted, Dashed };

    char32_t ch = 0;
    char32_t combining = 0;
    TerminalColour foreground;
    TerminalColour background;
    quint16 attributes = 0;
    bool wide = false; // both halves of a wide character, the right one with ch WideTail
    quint8 underlineStyle = NoUnderline;
    quint16 link = 0; // the grid's index of the hyperlink (OSC 8) the cell is in; 0 none
    quint16 unused = 0; // room that would be padding, kept 0

    // Nothing shows in it: no character, and no background of its own.
    bool isBlank() const
    {
        return ch == 0 && background.kind == TerminalColour::Default && !(attributes & Reverse);
    }
};

static_assert(std::is_trivially_copyable_v<TerminalCell> && sizeof(TerminalCell) == 24,
              "cells are cleared and copied as bytes, with no padding");
