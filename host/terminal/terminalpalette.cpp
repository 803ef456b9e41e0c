/*
 * Holds the colours of a terminal and carries out the sequences that set, query and reset them.
 * command() picks a handler by number; the handlers walk the fields of the text, find the entry
 * meant, and either append a reply in the rgb: form or let parseColour() write straight into the
 * entry. parseColour() chooses a notation by how the text starts, and the CIE and TekHVC ones go
 * through XYZ to sRGB. A parser writes its result only once it has succeeded, so a refused colour
 * leaves the entry as it was.
 */
#include "terminalpalette.h"

#include "colournametable.h"
#include "oscfields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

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
    // The index less 16 is a number of three base-6 digits, red first. For 208 that is 192: 192 /
    // 36 = 5, 192 / 6 % 6 = 2 and 192 % 6 = 0, which gives ff, 87, 00.
    for (int i = 16; i < 232; ++i)
        palette[size_t(i)] = rgbOf(steps[(i - 16) / 36], steps[(i - 16) / 6 % 6], steps[(i - 16) % 6]);
    for (int i = 232; i < 256; ++i) {
        // From 8 for index 232 to 238 for 255, so the ramp repeats neither black nor white.
        const int grey = 8 + (i - 232) * 10;
        palette[size_t(i)] = rgbOf(grey, grey, grey);
    }
    return palette;
}

QByteArray colourReply(const QByteArray &prefix, Rgb colour, bool endedByBell)
{
    const auto channel = [](Rgb value) {
        // Times 0x101 repeats the byte to fill 16 bits: d8 becomes d8d8. A small value needs the
        // padding, as 0a gives a0a and has to read 0a0a.
        return QByteArray::number(int(value & 0xff) * 0x101, 16).rightJustified(4, '0');
    };
    return "\x1b]" + prefix + ";rgb:" + channel(colour >> 16) + '/' + channel(colour >> 8) + '/'
           + channel(colour) + (endedByBell ? "\x07" : "\x1b\\");
}

// xterm starts its special colours, cursor, pointer, Tek and highlight colours from its
// foreground and background; here they start from ours.
std::array<Rgb, TerminalPalette::SpecialColours> firstSpecial()
{
    std::array<Rgb, TerminalPalette::SpecialColours> special;
    special.fill(DefaultForeground);
    return special;
}

Rgb firstDynamic(int which)
{
    switch (which) {
    case 11: case 14: case 16: case 19: return DefaultBackground; // background, pointer's,
                                                                   // Tek's, highlighted text
    default: return DefaultForeground;
    }
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The prefix has to be given in lower case, since only the text is lowered. On a mismatch the text
// stays whole, so the caller can try another prefix on it.
bool takePrefix(std::string_view *text, std::string_view prefix)
{
    if (text->size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (lower((*text)[i]) != prefix[i])
            return false;
    }
    text->remove_prefix(prefix.size());
    return true;
}

bool hexNumber(std::string_view digits, unsigned *value)
{
    if (digits.empty() || digits.size() > 4)
        return false;
    // The whole field has to be used up: "1g" parses as 1 but stops before the g, and is refused.
    // A minus sign is refused too, as the value is unsigned.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), *value, 16);
    return error == std::errc() && end == digits.data() + digits.size();
}

// rgb:R/G/B: each channel scaled from its own width to 16 bits, as XParseColor does; a
// 24-bit screen keeps the high byte.
bool deviceRgb(std::string_view text, Rgb *colour)
{
    unsigned channels[3];
    for (int i = 0; i < 3; ++i) {
        const size_t slash = text.find('/');
        // The first two channels need a slash after them and the third must have none, so both
        // "1/2" and "1/2/3/4" fail here.
        if ((i < 2) == (slash == std::string_view::npos))
            return false;
        const std::string_view digits = text.substr(0, slash);
        if (!hexNumber(digits, &channels[i]))
            return false;
        // The largest value of the given width maps to ffff: "8" is 8 * 65535 / 15 = 0x8888 and
        // keeps 88, and "80" also ends as 80. The product of two 16-bit values still fits in 32
        // bits, and hexNumber() has already limited the digits to four.
        channels[i] = channels[i] * 0xffff / ((1u << (4 * digits.size())) - 1) >> 8;
        text.remove_prefix(i < 2 ? slash + 1 : text.size());
    }
    *colour = TerminalPalette::rgbOf(int(channels[0]), int(channels[1]), int(channels[2]));
    return true;
}

// #RGB with 1 to 4 digits a channel: the digits given are the high ones.
bool hashRgb(std::string_view digits, Rgb *colour)
{
    // At most twelve digits makes width at most 4, which keeps the shift below from going
    // negative.
    if (digits.empty() || digits.size() % 3 != 0 || digits.size() > 12)
        return false;
    const size_t width = digits.size() / 3;
    unsigned channels[3];
    for (size_t i = 0; i < 3; ++i) {
        if (!hexNumber(digits.substr(i * width, width), &channels[i]))
            return false;
        // Missing low digits count as zero here, unlike in deviceRgb(): #fff gives f0 a channel,
        // where rgb:f/f/f gives ff.
        channels[i] = (channels[i] << (16 - 4 * width)) >> 8;
    }
    *colour = TerminalPalette::rgbOf(int(channels[0]), int(channels[1]), int(channels[2]));
    return true;
}

// Three finite numbers between slashes, nothing else.
bool threeNumbers(std::string_view text, double values[3])
{
    for (int i = 0; i < 3; ++i) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), values[i]);
        // from_chars() also reads "inf" and "nan" as numbers, so success alone does not make the
        // value usable in the formulas.
        if (error != std::errc() || !std::isfinite(values[i]))
            return false;
        text.remove_prefix(size_t(end - text.data()));
        if (i < 2 && (text.empty() || text[0] != '/'))
            return false;
        text.remove_prefix(i < 2 ? 1 : 0);
    }
    return text.empty();
}

// The CIE forms are relative to D65, and shown as sRGB: the screen of today, where X's own
// default describes a monitor of its time.
constexpr double WhiteX = 0.95047;
constexpr double WhiteY = 1.0;
constexpr double WhiteZ = 1.08883;
// The white's place in the u'v' diagram, about 0.198 and 0.468, from which the Luv and HVC forms
// measure their offsets.
constexpr double WhiteU = 4 * WhiteX / (WhiteX + 15 * WhiteY + 3 * WhiteZ);
constexpr double WhiteV = 9 * WhiteY / (WhiteX + 15 * WhiteY + 3 * WhiteZ);

Rgb fromIntensities(const double linear[3])
{
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        // Many CIE colours lie outside what sRGB can show; each channel is cut to the range by
        // itself.
        const double c = std::clamp(linear[i], 0.0, 1.0);
        // The sRGB transfer curve, linear near black and a power above it. A linear 0.5 becomes
        // about 0.735, so 188 of 255.
        const double encoded = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
        channels[i] = int(std::lround(encoded * 255));
    }
    return TerminalPalette::rgbOf(channels[0], channels[1], channels[2]);
}

// The matrix takes XYZ with a D65 white to linear sRGB, so the white point above comes out as
// about 1, 1, 1.
Rgb fromXyz(double x, double y, double z)
{
    const double linear[3] = {
        3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
        -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
        0.0556434 * x - 0.2040259 * y + 1.0572252 * z,
    };
    return fromIntensities(linear);
}

double inverseLab(double f)
{
    // The cube and the straight line meet at 6/29, both giving about 0.00886, so there is no jump
    // between them.
    return f > 6.0 / 29 ? f * f * f : 3 * (6.0 / 29) * (6.0 / 29) * (f - 4.0 / 29);
}

// Y from CIE lightness (L*, and TekHVC's V).
double luminance(double lightness)
{
    // Lightness 100 gives f = 1 and so Y = 1; lightness 0 gives f = 4/29, for which inverseLab()
    // returns 0.
    return inverseLab((lightness + 16) / 116);
}

bool fromUvY(double u, double v, double y, Rgb *colour)
{
    // v is the divisor for both X and Z, and an offset from the white can take it to zero or
    // below.
    if (v <= 0)
        return false;
    *colour = fromXyz(y * 9 * u / (4 * v), y, y * (12 - 3 * u - 20 * v) / (4 * v));
    return true;
}

// The CIE and TekHVC forms: three numbers each, in the ranges XcmsColor gives them.
bool deviceIndependent(std::string_view text, Rgb *colour)
{
    enum Form { Intensities, Xyz, UvY, XyY, Lab, Luv, Hvc };
    static const std::pair<std::string_view, Form> forms[] = {
        {"rgbi:", Intensities}, {"ciexyz:", Xyz}, {"cieuvy:", UvY}, {"ciexyy:", XyY},
        {"cielab:", Lab},       {"cieluv:", Luv}, {"tekhvc:", Hvc},
    };
    // The test has a side effect: the form that matches also takes its prefix off text, which
    // leaves the three numbers for threeNumbers(). find_if() stops at that form, so no second
    // prefix is taken.
    const auto form = std::find_if(std::begin(forms), std::end(forms),
                                   [&text](const auto &f) { return takePrefix(&text, f.first); });
    double v[3];
    if (form == std::end(forms) || !threeNumbers(text, v))
        return false;
    switch (form->second) {
    case Intensities:
        if (std::any_of(v, v + 3, [](double c) { return c < 0 || c > 1; }))
            return false;
        *colour = fromIntensities(v);
        return true;
    case Xyz:
        *colour = fromXyz(v[0], v[1], v[2]);
        return true;
    case UvY:
        return fromUvY(v[0], v[1], v[2], colour);
    case XyY:
        // Here y is a chromaticity and the divisor: X = x * Y / y and Z = (1 - x - y) * Y / y. The
        // third number is the luminance Y.
        if (v[1] <= 0)
            return false;
        *colour = fromXyz(v[0] * v[2] / v[1], v[2], (1 - v[0] - v[1]) * v[2] / v[1]);
        return true;
    case Lab: {
        if (v[0] < 0 || v[0] > 100)
            return false;
        // a* and b* are offsets from fy, scaled by 500 and 200. With both at 0 the three factors
        // are equal and the result is a grey.
        const double fy = (v[0] + 16) / 116;
        *colour = fromXyz(WhiteX * inverseLab(fy + v[1] / 500), WhiteY * inverseLab(fy),
                          WhiteZ * inverseLab(fy - v[2] / 200));
        return true;
    }
    case Luv:
        if (v[0] < 0 || v[0] > 100)
            return false;
        // Lightness is a divisor below, and at 0 the colour is black whatever u* and v* say.
        if (v[0] == 0) {
            *colour = fromXyz(0, 0, 0);
            return true;
        }
        return fromUvY(WhiteU + v[1] / (13 * v[0]), WhiteV + v[2] / (13 * v[0]),
                       WhiteY * luminance(v[0]), colour);
    case Hvc: {
        // Tektronix's HVC: V is L*, C the distance from the white in u'v' scaled by V, H its
        // angle from the hue of the reference red (u' 0.7127, v' 0.4931), in degrees.
        if (v[1] < 0 || v[1] > 100 || v[2] < 0 || v[2] > 100)
            return false;
        // As with Luv, a value of 0 is black at any hue and chroma, and must not reach the
        // division.
        if (v[1] == 0) {
            *colour = fromXyz(0, 0, 0);
            return true;
        }
        constexpr double Pi = 3.14159265358979323846;
        // The angle counts from the direction of the reference red as seen from the white, so hue
        // 0 points at that red. A negative remainder of fmod() does no harm, as sine and cosine
        // repeat.
        const double hue = std::fmod(v[0], 360.0) * Pi / 180
                           + std::atan2(0.4931 - WhiteV, 0.7127 - WhiteU);
        // The same chroma lies further from the white the darker the colour: C 100 at V 50 is 100
        // / 375.36, about 0.27, and at V 100 half of that.
        const double distance = v[2] / (7.50725 * v[1]);
        return fromUvY(WhiteU + distance * std::cos(hue), WhiteV + distance * std::sin(hue),
                       WhiteY * luminance(v[1]), colour);
    }
    }
    return false;
}

// A name of rgb.txt in any case; nothing longer than the longest is looked at.
bool namedColour(std::string_view text, Rgb *colour)
{
    // This limit also keeps the copy below within buffer, which has no room for a terminating
    // zero; name carries the length instead.
    if (text.empty() || text.size() > longestColourName)
        return false;
    char buffer[longestColourName];
    std::transform(text.begin(), text.end(), buffer, lower);
    const std::string_view name(buffer, text.size());
    // The binary search needs colourNames sorted by byte value and in lower case; an entry out of
    // order or with a capital could be missed.
    const auto found = std::lower_bound(std::begin(colourNames), std::end(colourNames), name,
                                        [](const ColourName &entry, std::string_view key) {
                                            return std::string_view(entry.name) < key;
                                        });
    if (found == std::end(colourNames) || std::string_view(found->name) != name)
        return false;
    *colour = TerminalPalette::rgbOf(found->red, found->green, found->blue);
    return true;
}

} // namespace

bool TerminalPalette::cursorColourSet() const
{
    // This compares colours and keeps no flag, so a program that sets the very colour the cursor
    // started with counts as having set none.
    return cursorColour() != firstDynamic(CursorColour);
}

TerminalPalette::TerminalPalette() : palette(firstPalette()), special(firstSpecial())
{
    for (int which = FirstDynamic; which <= LastDynamic; ++which)
        dynamic[size_t(which - FirstDynamic)] = firstDynamic(which);
}

TerminalPalette::Rgb TerminalPalette::rgb(const TerminalColour &colour, bool foreground) const
{
    switch (colour.kind) {
    // Both kinds keep their palette index in the red field.
    case TerminalColour::Indexed: case TerminalColour::Base: return palette[colour.red];
    case TerminalColour::Rgb: return rgbOf(colour.red, colour.green, colour.blue);
    default: return foreground ? defaultForeground() : defaultBackground();
    }
}

bool TerminalPalette::command(int command, std::string_view text, bool endedByBell,
                              QList<QByteArray> *replies)
{
    bool changed = false;
    if (command == 4 || command == 5) {
        paletteCommand(command, text, endedByBell, replies, &changed);
    } else if (command == 104 || command == 105) {
        // A reset reports a change without comparing, even when the colours were already the first
        // ones.
        repaletteCommand(command, text);
        changed = true;
    } else if (command >= FirstDynamic && command <= LastDynamic) {
        dynamicColour(command, text, endedByBell, replies, &changed);
    } else if (command >= FirstDynamic + 100 && command <= LastDynamic + 100) {
        // The number less 100 is that of the colour to reset: 112 puts back colour 12, the
        // cursor's, at place 2 of the array.
        dynamic[size_t(command - 100 - FirstDynamic)] = firstDynamic(command - 100);
        changed = true;
    }
    return changed;
}

bool TerminalPalette::parseColour(std::string_view text, Rgb *colour)
{
    if (!text.empty() && text[0] == '#')
        return hashRgb(text.substr(1), colour);
    std::string_view rest = text;
    // The prefix is taken from a copy, so text is still whole for the tests below. This one has to
    // come before the test for a colon, because deviceIndependent() does not know rgb:.
    if (takePrefix(&rest, "rgb:"))
        return deviceRgb(rest, colour);
    if (text.find(':') != std::string_view::npos)
        return deviceIndependent(text, colour);
    return namedColour(text, colour);
}

// OSC 4 numbers the special colours after the palette, from 256; OSC 5 from 0.
TerminalPalette::Rgb *TerminalPalette::entry(int command, int index)
{
    if (command == 4 || command == 104) {
        if (index >= 0 && index < 256)
            return &palette[size_t(index)];
        // So 257 with OSC 4 and 1 with OSC 5 name the same special colour. A negative index stays
        // negative and ends as null.
        index -= 256;
    }
    return index >= 0 && index < SpecialColours ? &special[size_t(index)] : nullptr;
}

// Index and colour pairs; as in xterm, an index out of range or a colour not understood ends
// the list, and the pairs before it stay done.
void TerminalPalette::paletteCommand(int command, std::string_view text, bool endedByBell,
                                     QList<QByteArray> *replies, bool *changed)
{
    while (!text.empty()) {
        const int index = leadingNumber(text);
        const std::string_view colour = nextField(text);
        Rgb *target = entry(command, index);
        if (!target)
            return;
        if (colour == "?") {
            // The reply repeats the command and index of the query, so a special colour asked for
            // as 4;257 is answered under that number and not as 5;1.
            replies->append(colourReply(QByteArray::number(command) + ';' + QByteArray::number(index),
                                        *target, endedByBell));
        } else if (parseColour(colour, target)) {
            *changed = true;
        } else {
            return;
        }
    }
}

// All of the palette (104) or of the special colours (105), or the entries listed.
void TerminalPalette::repaletteCommand(int command, std::string_view text)
{
    // A newly constructed palette serves as the source of the starting colours, for whole arrays
    // and single entries alike.
    TerminalPalette first;
    if (text.empty()) {
        if (command == 104)
            palette = first.palette;
        else
            special = first.special;
    }
    while (!text.empty()) {
        const int index = leadingNumber(text);
        // The lookup in first below uses the same command and index, so once this pointer is not
        // null that one is not either.
        Rgb *target = entry(command, index);
        if (!target)
            break;
        *target = *first.entry(command, index);
    }
}

// OSC 10-19; as in xterm one sequence goes on to the next colour (10;fg;bg;cursor...), and a
// colour not understood is passed over.
void TerminalPalette::dynamicColour(int which, std::string_view text, bool endedByBell,
                                    QList<QByteArray> *replies, bool *changed)
{
    // Each field moves on to the next number whether or not it was understood: with 10;?;#000 the
    // foreground is queried and the background set. Fields past colour 19 are ignored.
    for (; which <= LastDynamic && !text.empty(); ++which) {
        const std::string_view given = nextField(text);
        Rgb &colour = dynamic[size_t(which - FirstDynamic)];
        if (given == "?")
            replies->append(colourReply(QByteArray::number(which), colour, endedByBell));
        else if (parseColour(given, &colour))
            *changed = true;
    }
}
