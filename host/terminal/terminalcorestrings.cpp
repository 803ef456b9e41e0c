#include "terminalcore.h"

#include <QList>

#include <charconv>

namespace {

constexpr TerminalCore::Rgb rgbOf(int red, int green, int blue)
{
    return 0xff000000u | quint32(red & 0xff) << 16 | quint32(green & 0xff) << 8
           | quint32(blue & 0xff);
}

constexpr TerminalCore::Rgb DefaultForeground = rgbOf(0xd8, 0xd8, 0xd8);
constexpr TerminalCore::Rgb DefaultBackground = rgbOf(0x1c, 0x1c, 0x1c);

// The number before the first ';' of text, and text after it; -1 when there is none.
int leadingNumber(std::string_view &text)
{
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value < 0 || (end != text.data() + text.size() && *end != ';'))
        return -1;
    const size_t taken = size_t(end - text.data());
    text.remove_prefix(std::min(text.size(), taken + 1));
    return value;
}

std::string_view nextField(std::string_view &text)
{
    const size_t end = text.find(';');
    const std::string_view field = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return field;
}

// A colour as XParseColor reads it: rgb:R/G/B with 1 to 4 hex digits each, or #RGB with 1 to
// 4 digits a channel. Names are not known here.
bool parseColour(std::string_view text, TerminalCore::Rgb *colour)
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

std::array<TerminalCore::Rgb, 256> firstPalette()
{
    // The first sixteen readable on the dark background.
    static const TerminalCore::Rgb basic[16] = {
        rgbOf(0x00, 0x00, 0x00), rgbOf(0xcd, 0x31, 0x31), rgbOf(0x0d, 0xbc, 0x79),
        rgbOf(0xe5, 0xe5, 0x10), rgbOf(0x24, 0x72, 0xc8), rgbOf(0xbc, 0x3f, 0xbc),
        rgbOf(0x11, 0xa8, 0xcd), rgbOf(0xe5, 0xe5, 0xe5), rgbOf(0x66, 0x66, 0x66),
        rgbOf(0xf1, 0x4c, 0x4c), rgbOf(0x23, 0xd1, 0x8b), rgbOf(0xf5, 0xf5, 0x43),
        rgbOf(0x3b, 0x8e, 0xea), rgbOf(0xd6, 0x70, 0xd6), rgbOf(0x29, 0xb8, 0xdb),
        rgbOf(0xff, 0xff, 0xff),
    };
    std::array<TerminalCore::Rgb, 256> palette{};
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

} // namespace

void TerminalCore::reply(const QByteArray &bytes)
{
    if (replies.size() + bytes.size() > ReplyBudget)
        return;
    replies += bytes;
    events.replies = true;
}

TerminalCore::Rgb TerminalCore::rgb(const TerminalColour &colour, bool foreground) const
{
    switch (colour.kind) {
    case TerminalColour::Indexed: case TerminalColour::Base: return palette[colour.red];
    case TerminalColour::Rgb: return rgbOf(colour.red, colour.green, colour.blue);
    default: return foreground ? foregroundRgb : backgroundRgb;
    }
}

void TerminalCore::initialPalette()
{
    palette = firstPalette();
    foregroundRgb = DefaultForeground;
    backgroundRgb = DefaultBackground;
}

void TerminalCore::osc(std::string_view payload, bool endedByBell)
{
    lastGraphic = 0;
    const int command = leadingNumber(payload);
    switch (command) {
    case 0: case 2: setTitle(payload); break;
    case 4: paletteCommand(payload, endedByBell); break;
    case 104: resetPalette(payload); break;
    case 10: case 11: dynamicColour(command, payload, endedByBell); break;
    case 110: foregroundRgb = DefaultForeground; changed(); break;
    case 111: backgroundRgb = DefaultBackground; changed(); break;
    case 52: clipboardCommand(payload); break;
    default: break; // 8, hyperlinks: their text shows as text; 1, the icon's name
    }
}

// Program output becomes the title shown by the window manager: no control characters, and
// no title long enough to be a nuisance.
void TerminalCore::setTitle(std::string_view text)
{
    const QString title = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QString clean;
    for (const QChar c : title) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        clean += c;
        if (clean.size() >= TitleLimit)
            break;
    }
    windowTitle = clean;
    events.title = true;
}

QByteArray TerminalCore::colourReply(const QByteArray &prefix, Rgb colour, bool endedByBell) const
{
    const auto channel = [](Rgb value) {
        return QByteArray::number(int(value & 0xff) * 0x101, 16).rightJustified(4, '0');
    };
    return "\x1b]" + prefix + ";rgb:" + channel(colour >> 16) + '/' + channel(colour >> 8) + '/'
           + channel(colour) + (endedByBell ? "\x07" : "\x1b\\");
}

void TerminalCore::paletteCommand(std::string_view text, bool endedByBell)
{
    while (!text.empty()) {
        const int index = leadingNumber(text);
        const std::string_view spec = nextField(text);
        if (index < 0 || index > 255)
            return;
        if (spec == "?")
            reply(colourReply("4;" + QByteArray::number(index), palette[size_t(index)], endedByBell));
        else if (parseColour(spec, &palette[size_t(index)]))
            changed();
    }
}

// All of the palette, or the entries listed.
void TerminalCore::resetPalette(std::string_view text)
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
    changed();
}

// OSC 10 and 11, the default colours; one sequence may go on to the next (10;fg;bg).
void TerminalCore::dynamicColour(int which, std::string_view text, bool endedByBell)
{
    for (; which <= 11 && !text.empty(); ++which) {
        const std::string_view spec = nextField(text);
        Rgb &colour = which == 10 ? foregroundRgb : backgroundRgb;
        if (spec == "?")
            reply(colourReply(QByteArray::number(which), colour, endedByBell));
        else if (parseColour(spec, &colour))
            changed();
    }
}

// OSC 52 ; Pc ; Pd, as xterm reads it. Pc names xterm's selections: c the clipboard, p the
// primary selection, q the secondary one, s its "select" and 0-7 its cut buffers, skipping any
// other byte; an empty Pc is xterm's "s0". By default (selectToClipboard false) xterm's s is
// the primary selection, and so it is here; a Qt host has no secondary selection and no cut
// buffers, so q and 0-7 write nothing. An empty Pd clears the selections named, as xterm does.
// Unlike xterm, which clears them when Pd is not base64, such data changes nothing: garbage
// in the output must not wipe what the user copied. A request to read ("?") is never answered.
void TerminalCore::clipboardCommand(std::string_view text)
{
    const size_t split = text.find(';');
    if (split == std::string_view::npos)
        return;
    std::string_view names = text.substr(0, split);
    const std::string_view data = text.substr(split + 1);
    if (names.empty())
        names = "s0";
    quint8 targets = 0;
    for (const char name : names) {
        if (name == 'c')
            targets |= Clipboard;
        else if (name == 'p' || name == 's')
            targets |= PrimarySelection;
    }
    // One character of a group of four holds no byte; Qt's decoder takes it for nothing.
    if (targets == 0 || data == "?" || data.size() % 4 == 1)
        return;
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(data.data(), qsizetype(data.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    for (const ClipboardTarget target : {Clipboard, PrimarySelection}) {
        if (targets & target)
            clipboardText[target == Clipboard ? 0 : 1] = decoded.decoded;
    }
    events.clipboard |= targets;
}

void TerminalCore::dcs(const VtParams &, const VtIntermediates &intermediates, char final,
                       std::string_view payload)
{
    lastGraphic = 0;
    if (final == 'q' && intermediates.bytes() == "$" && intermediates.marker() == 0)
        requestSetting(payload);
    else if (final == 'q' && intermediates.bytes() == "+" && intermediates.marker() == 0)
        reply("\x1bP0+r\x1b\\"); // no capabilities to tell
}

// DECRQSS: the settings we keep are told; any other is answered as not valid.
void TerminalCore::requestSetting(std::string_view setting)
{
    QByteArray value;
    if (setting == "m") {
        const Cell &pen = cursor.pen;
        value = "0";
        static const std::pair<quint16, const char *> flags[] = {
            {Cell::Bold, ";1"},  {Cell::Dim, ";2"},     {Cell::Italic, ";3"},
            {Cell::Underline, ";4"}, {Cell::Blink, ";5"}, {Cell::Reverse, ";7"},
            {Cell::Concealed, ";8"}, {Cell::Strike, ";9"},
        };
        for (const auto &[flag, text] : flags) {
            if (pen.attributes & flag)
                value += text;
        }
        const auto colour = [&value](const TerminalColour &c, int base) {
            if (c.kind == TerminalColour::Indexed || c.kind == TerminalColour::Base)
                value += ';' + QByteArray::number(base + 8) + ":5:" + QByteArray::number(c.red);
            else if (c.kind == TerminalColour::Rgb)
                value += ';' + QByteArray::number(base + 8) + ":2::" + QByteArray::number(c.red)
                         + ':' + QByteArray::number(c.green) + ':' + QByteArray::number(c.blue);
        };
        colour(pen.foreground, 30);
        colour(pen.background, 40);
        value += 'm';
    } else if (setting == "r") {
        value = QByteArray::number(scrollTop + 1) + ';' + QByteArray::number(scrollBottom) + 'r';
    } else if (setting == " q") {
        const int shape = mode.cursorShape == CursorShape::Block       ? 1
                          : mode.cursorShape == CursorShape::Underline ? 3
                                                                       : 5;
        value = QByteArray::number(shape + (mode.cursorBlinks ? 0 : 1)) + " q";
    } else if (setting == "\"q") {
        value = (cursor.pen.attributes & Cell::Protected) ? "1\"q" : "0\"q";
    } else if (setting == "\"p") {
        value = "65;1\"p";
    }
    reply(value.isEmpty() ? QByteArray("\x1bP0$r\x1b\\") : "\x1bP1$r" + value + "\x1b\\");
}
