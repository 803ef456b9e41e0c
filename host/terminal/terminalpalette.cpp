#include "terminalpalette.h"

#include "oscfields.h"

#include <algorithm>
#include <charconv>

using OscFields::leadingNumber;
using OscFields::nextField;

namespace {

using Rgb = TerminalPalette::Rgb;
constexpr auto rgbOf = TerminalPalette::rgbOf;

constexpr Rgb DefaultForeground = rgbOf(0xd8, 0xd8, 0xd8);
constexpr Rgb DefaultBackground = rgbOf(0x1c, 0x1c, 0x1c);

std::array<Rgb, 256> firstPalette()
{
    // The first sixteen readable on the dark background.
    static const Rgb basic[16] = {
        rgbOf(0x00, 0x00, 0x00), rgbOf(0xcd, 0x31, 0x31), rgbOf(0x0d, 0xbc, 0x79),
        rgbOf(0xe5, 0xe5, 0x10), rgbOf(0x24, 0x72, 0xc8), rgbOf(0xbc, 0x3f, 0xbc),
        rgbOf(0x11, 0xa8, 0xcd), rgbOf(0xe5, 0xe5, 0xe5), rgbOf(0x66, 0x66, 0x66),
        rgbOf(0xf1, 0x4c, 0x4c), rgbOf(0x23, 0xd1, 0x8b), rgbOf(0xf5, 0xf5, 0x43),
        rgbOf(0x3b, 0x8e, 0xea), rgbOf(0xd6, 0x70, 0xd6), rgbOf(0x29, 0xb8, 0xdb),
        rgbOf(0xff, 0xff, 0xff),
    };
    std::array<Rgb, 256> palette{};
    std::copy(std::begin(basic), std::end(basic), palette.begin());
    // The 6x6x6 cube and the grey ramp, as xterm has them.
    static const int steps[6] = {0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};
    for (int i = 16; i < 232; ++i)
        palette[size_t(i)] = rgbOf(steps[(i - 16) / 36], steps[(i - 16) / 6 % 6], steps[(i - 16) % 6]);
    for (int i = 232; i < 256; ++i) {
        const int grey = 8 + (i - 232) * 10;
        palette[size_t(i)] = rgbOf(grey, grey, grey);
    }
    return palette;
}

QByteArray colourReply(const QByteArray &prefix, Rgb colour, bool endedByBell)
{
    const auto channel = [](Rgb value) {
        return QByteArray::number(int(value & 0xff) * 0x101, 16).rightJustified(4, '0');
    };
    return "\x1b]" + prefix + ";rgb:" + channel(colour >> 16) + '/' + channel(colour >> 8) + '/'
           + channel(colour) + (endedByBell ? "\x07" : "\x1b\\");
}

} // namespace

TerminalPalette::TerminalPalette()
    : palette(firstPalette()), foregroundRgb(DefaultForeground), backgroundRgb(DefaultBackground)
{
}

TerminalPalette::Rgb TerminalPalette::rgb(const TerminalColour &colour, bool foreground) const
{
    switch (colour.kind) {
    case TerminalColour::Indexed: case TerminalColour::Base: return palette[colour.red];
    case TerminalColour::Rgb: return rgbOf(colour.red, colour.green, colour.blue);
    default: return foreground ? foregroundRgb : backgroundRgb;
    }
}

bool TerminalPalette::command(int command, std::string_view text, bool endedByBell,
                              QList<QByteArray> *replies)
{
    bool changed = false;
    switch (command) {
    case 4: paletteCommand(text, endedByBell, replies, &changed); break;
    case 104: repaletteCommand(text); changed = true; break;
    case 10: case 11: dynamicColour(command, text, endedByBell, replies, &changed); break;
    case 110: foregroundRgb = DefaultForeground; changed = true; break;
    case 111: backgroundRgb = DefaultBackground; changed = true; break;
    default: break;
    }
    return changed;
}

// A colour as XParseColor reads it: rgb:R/G/B with 1 to 4 hex digits each, or #RGB with 1 to
// 4 digits a channel. Names are not known here.
bool TerminalPalette::parseColour(std::string_view text, Rgb *colour)
{
    int channels[3];
    const auto hex = [](std::string_view digits, int *value) {
        if (digits.empty() || digits.size() > 4)
            return false;
        unsigned number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
        if (error != std::errc() || end != digits.data() + digits.size())
            return false;
        *value = int(number * 255 / ((1u << (4 * digits.size())) - 1));
        return true;
    };
    if (text.substr(0, 4) == "rgb:") {
        text.remove_prefix(4);
        for (int i = 0; i < 3; ++i) {
            const size_t slash = text.find('/');
            if ((i < 2) == (slash == std::string_view::npos) || !hex(text.substr(0, slash), &channels[i]))
                return false;
            text.remove_prefix(i < 2 ? slash + 1 : text.size());
        }
    } else if (!text.empty() && text[0] == '#' && (text.size() - 1) % 3 == 0 && text.size() > 1
               && text.size() <= 13) {
        const size_t digits = (text.size() - 1) / 3;
        for (int i = 0; i < 3; ++i) {
            if (!hex(text.substr(1 + size_t(i) * digits, digits), &channels[i]))
                return false;
            // #RGB means R0G0B0: the digits given are the high ones.
            if (digits == 1)
                channels[i] = channels[i] / 17 * 16;
        }
    } else {
        return false;
    }
    *colour = rgbOf(channels[0], channels[1], channels[2]);
    return true;
}

void TerminalPalette::paletteCommand(std::string_view text, bool endedByBell,
                                 QList<QByteArray> *replies, bool *changed)
{
    while (!text.empty()) {
        const int index = leadingNumber(text);
        const std::string_view spec = nextField(text);
        if (index < 0 || index > 255)
            return;
        if (spec == "?")
            replies->append(colourReply("4;" + QByteArray::number(index), palette[size_t(index)],
                                        endedByBell));
        else if (parseColour(spec, &palette[size_t(index)]))
            *changed = true;
    }
}

// All of the palette, or the entries listed.
void TerminalPalette::repaletteCommand(std::string_view text)
{
    const std::array<Rgb, 256> first = firstPalette();
    if (text.empty())
        palette = first;
    while (!text.empty()) {
        const int index = leadingNumber(text);
        if (index < 0 || index > 255)
            break;
        palette[size_t(index)] = first[size_t(index)];
    }
}

// OSC 10 and 11, the default colours; one sequence may go on to the next (10;fg;bg).
void TerminalPalette::dynamicColour(int which, std::string_view text, bool endedByBell,
                                    QList<QByteArray> *replies, bool *changed)
{
    for (; which <= 11 && !text.empty(); ++which) {
        const std::string_view spec = nextField(text);
        Rgb &colour = which == 10 ? foregroundRgb : backgroundRgb;
        if (spec == "?")
            replies->append(colourReply(QByteArray::number(which), colour, endedByBell));
        else if (parseColour(spec, &colour))
            *changed = true;
    }
}
