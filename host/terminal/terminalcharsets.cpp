#include "terminalcharsets.h"

namespace {

// DEC Special Graphics, for 0x5f to 0x7e.
constexpr char16_t lineDrawing[] = {
    u' ',    u'\u25c6', u'\u2592', u'\u2409', u'\u240c', u'\u240d', u'\u240a', u'\u00b0',
    u'\u00b1', u'\u2424', u'\u240b', u'\u2518', u'\u2510', u'\u250c', u'\u2514', u'\u253c',
    u'\u23ba', u'\u23bb', u'\u2500', u'\u23bc', u'\u23bd', u'\u251c', u'\u2524', u'\u2534',
    u'\u252c', u'\u2502', u'\u2264', u'\u2265', u'\u03c0', u'\u2260', u'\u00a3', u'\u00b7',
};

// VT52's graphics, for 0x5f to 0x7e, as xterm 379 shows them: blanks where it shows none.
constexpr char16_t vt52Graphics[] = {
    u' ',      u' ',      u'\u25ae', u'\u215f', u' ',      u' ',      u' ',      u'\u00b0',
    u'\u00b1', u'\u2192', u'\u2026', u'\u00f7', u'\u2193', u'\u23ba', u'\u23ba', u'\u23bb',
    u'\u23bb', u'\u23bc', u'\u23bc', u'\u23bd', u'\u23bd', u'\u2080', u'\u2081', u'\u2082',
    u'\u2083', u'\u2084', u'\u2085', u'\u2086', u'\u2087', u'\u2088', u'\u2089', u'\u00b6',
};

// DEC Supplemental Graphic, for 0x20 to 0x7e, as xterm 379 shows it.
constexpr char16_t supplemental[] = {
    u'\u00a0', u'\u00a1', u'\u00a2', u'\u00a3', u'\u2e2e', u'\u00a5', u'\u2e2e', u'\u00a7',
    u'\u00a4', u'\u00a9', u'\u00aa', u'\u00ab', u'\u2e2e', u'\u2e2e', u'\u2e2e', u'\u2e2e',
    u'\u00b0', u'\u00b1', u'\u00b2', u'\u00b3', u'\u2e2e', u'\u00b5', u'\u00b6', u'\u00b7',
    u'\u2e2e', u'\u00b9', u'\u00ba', u'\u00bb', u'\u00bc', u'\u00bd', u'\u2e2e', u'\u00bf',
    u'\u00c0', u'\u00c1', u'\u00c2', u'\u00c3', u'\u00c4', u'\u00c5', u'\u00c6', u'\u00c7',
    u'\u00c8', u'\u00c9', u'\u00ca', u'\u00cb', u'\u00cc', u'\u00cd', u'\u00ce', u'\u00cf',
    u'\u2e2e', u'\u00d1', u'\u00d2', u'\u00d3', u'\u00d4', u'\u00d5', u'\u00d6', u'\u0152',
    u'\u00d8', u'\u00d9', u'\u00da', u'\u00db', u'\u00dc', u'\u0178', u'\u2e2e', u'\u00df',
    u'\u00e0', u'\u00e1', u'\u00e2', u'\u00e3', u'\u00e4', u'\u00e5', u'\u00e6', u'\u00e7',
    u'\u00e8', u'\u00e9', u'\u00ea', u'\u00eb', u'\u00ec', u'\u00ed', u'\u00ee', u'\u00ef',
    u'\u2e2e', u'\u00f1', u'\u00f2', u'\u00f3', u'\u00f4', u'\u00f5', u'\u00f6', u'\u0153',
    u'\u00f8', u'\u00f9', u'\u00fa', u'\u00fb', u'\u00fc', u'\u00ff', u'\u2e2e',
};

// DEC Technical, for 0x20 to 0x7e, as xterm 379 shows it.
constexpr char16_t technical[] = {
    u'\u0020', u'\u23b7', u'\u250c', u'\u2500', u'\u2320', u'\u2321', u'\u2502', u'\u23a1',
    u'\u23a3', u'\u23a4', u'\u23a6', u'\u23a7', u'\u23a9', u'\u23ab', u'\u23ad', u'\u23a8',
    u'\u23ac', u'\u2e2e', u'\u2e2e', u'\u2e2e', u'\u2e2e', u'\u2e2e', u'\u2e2e', u'\u2e2e',
    u'\u2e2e', u'\u2e2e', u'\u2e2e', u'\u2e2e', u'\u2264', u'\u2260', u'\u2265', u'\u222b',
    u'\u2234', u'\u221d', u'\u221e', u'\u00f7', u'\u0394', u'\u2207', u'\u03a6', u'\u0393',
    u'\u223c', u'\u2243', u'\u0398', u'\u00d7', u'\u039b', u'\u21d4', u'\u21d2', u'\u2261',
    u'\u03a0', u'\u03a8', u'\u2e2e', u'\u03a3', u'\u2e2e', u'\u2e2e', u'\u221a', u'\u03a9',
    u'\u039e', u'\u03a5', u'\u2282', u'\u2283', u'\u2229', u'\u222a', u'\u2227', u'\u2228',
    u'\u00ac', u'\u03b1', u'\u03b2', u'\u03c7', u'\u03b4', u'\u03b5', u'\u03c6', u'\u03b3',
    u'\u03b7', u'\u03b9', u'\u03b8', u'\u03ba', u'\u03bb', u'\u2e2e', u'\u03bd', u'\u2202',
    u'\u03c0', u'\u03c8', u'\u03c1', u'\u03c3', u'\u03c4', u'\u2e2e', u'\u0192', u'\u03c9',
    u'\u03be', u'\u03c5', u'\u03b6', u'\u2190', u'\u2191', u'\u2192', u'\u2193',
};

} // namespace

namespace TerminalCharsets {

int designation(std::string_view intermediates, char final, char *set)
{
    if (intermediates.empty() || intermediates.size() > 2)
        return -1;
    const char kind = intermediates[0];
    const std::string_view rest = intermediates.substr(1);
    if (kind >= '-' && kind <= '/') { // a 96-character set, into G1-G3
        *set = rest.empty() ? 'L' : 'B';
        return kind - ',';
    }
    if (kind < '(' || kind > '+')
        return -1;
    if (rest.empty() && (final == '0' || final == 'A' || final == '<' || final == '>'))
        *set = final;
    else if (rest == "%" && final == '5')
        *set = '<';
    else
        *set = 'B';
    return kind - '(';
}

char32_t map(char set, char32_t c)
{
    switch (set) {
    case '0':
        return c >= 0x5f && c <= 0x7e ? char32_t(lineDrawing[c - 0x5f]) : c;
    case 'V':
        return c >= 0x5f && c <= 0x7e ? char32_t(vt52Graphics[c - 0x5f]) : c;
    case 'A':
        return c == '#' ? char32_t(0xa3) : c;
    case '<':
        return c >= 0x20 && c <= 0x7e ? char32_t(supplemental[c - 0x20]) : c;
    case '>':
        return c >= 0x20 && c <= 0x7e ? char32_t(technical[c - 0x20]) : c;
    case 'L':
        return c >= 0x20 && c <= 0x7f ? c + 0x80 : c;
    default:
        return c;
    }
}

} // namespace TerminalCharsets
