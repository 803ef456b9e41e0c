#include "vtparser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char Bell = 0x07;
constexpr unsigned char Cancel = 0x18;
constexpr unsigned char Substitute = 0x1a;
constexpr unsigned char Escape = 0x1b;
constexpr unsigned char Delete = 0x7f;
constexpr char32_t Replacement = 0xfffd;

// A string buffer that grew past this for one long string is given back after it.
constexpr std::size_t KeptStringCapacity = 64 * 1024;

bool isPrintable(unsigned char byte)
{
    return static_cast<unsigned char>(byte - 0x20) < Delete - 0x20;
}

// Whether none of the eight bytes from at is below 0x20 or above 0x7e.
bool printableWord(const unsigned char *at)
{
    constexpr std::uint64_t Ones = ~std::uint64_t(0) / 255;
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t below = (word - Ones * 0x20) & ~word;
    const std::uint64_t above = (word + Ones * (127 - 0x7e)) | word;
    return ((below | above) & (Ones * 0x80)) == 0;
}

} // namespace

VtHandler::~VtHandler() = default;

int VtParams::subParameterCount(int index) const
{
    int following = 0;
    while (isSubParameter(index + 1 + following))
        ++following;
    return following;
}

VtParser::VtParser(VtHandler &handler) : handler(handler) {}

void VtParser::reset()
{
    flushPrinted();
    state = State::Ground;
    pendingBytes = 0;
    discardCharacter = false;
    text.clear();
    textDropped = false;
}

void VtParser::feed(std::string_view bytes)
{
    auto next = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto end = next + bytes.size();
    while (next != end) {
        switch (state) {
        case State::Ground:
            if (pendingBytes == 0 && !discardCharacter) {
                // Most output is printable ASCII: taken here without a step per byte, in a loop
                // of its own, which runs faster than printRun's for ASCII alone.
                // A run of eight or more goes eight bytes a step; a shorter one (a number of
                // seq, a prompt) byte by byte, sooner done than set up for.
                if (!isPrintable(*next)) {
                } else if (end - next >= 8 && printableWord(next)) {
                    next = asciiRun(next, end);
                } else {
                    while (next != end && isPrintable(*next)) {
                        printed[printedCount++] = *next++;
                        if (printedCount == PrintRunLength)
                            flushPrinted();
                    }
                }
                if (next != end && *next >= 0xc2)
                    next = printRun(next, end);
                if (next == end)
                    break;
            }
            ground(*next++);
            break;
        case State::OscString:
        case State::DcsPassthrough:
            next = stringRun(next, end);
            if (next != end)
                stringByte(*next++);
            break;
        case State::CsiEntry:
        case State::CsiParam:
            next = csiRun(next, end);
            if (next != end && state != State::Ground)
                sequenceByte(*next++);
            break;
        default:
            sequenceByte(*next++);
            break;
        }
    }
    flushPrinted();
}

// Printable ASCII up to anything else, eight bytes a step while they are all printable.
const unsigned char *VtParser::asciiRun(const unsigned char *next, const unsigned char *end)
{
    for (;;) {
        const unsigned char *stop =
            next + std::min<std::size_t>(PrintRunLength - printedCount, std::size_t(end - next));
        char32_t *to = printed + printedCount;
        while (stop - next >= 8 && printableWord(next)) {
            for (int k = 0; k < 8; ++k)
                to[k] = next[k];
            to += 8;
            next += 8;
        }
        while (next != stop && isPrintable(*next))
            *to++ = *next++;
        printedCount = std::size_t(to - printed);
        if (printedCount < PrintRunLength)
            return next;
        flushPrinted();
    }
}

// Text beyond ASCII: printable ASCII and whole two- and three-byte UTF-8 characters are taken
// here without a step per byte. It stops before anything else (a control, a lead byte
// with a narrower range, a character cut short or split between two reads), which ground()
// takes byte by byte.
const unsigned char *VtParser::printRun(const unsigned char *next, const unsigned char *end)
{
    const auto continuation = [](unsigned char byte) { return (byte & 0xc0) == 0x80; };
    while (next != end) {
        const unsigned char lead = *next;
        char32_t c;
        if (lead >= 0x20 && lead < Delete) {
            c = lead;
            ++next;
        } else if (lead >= 0xc2 && lead <= 0xdf && end - next >= 2 && continuation(next[1])) {
            c = char32_t(lead & 0x1f) << 6 | (next[1] & 0x3f);
            if (c < 0xa0)
                break; // a C1 control, dropped by character()
            next += 2;
        } else if (lead >= 0xe1 && lead <= 0xef && lead != 0xed && end - next >= 3
                   && continuation(next[1]) && continuation(next[2])) {
            c = char32_t(lead & 0x0f) << 12 | char32_t(next[1] & 0x3f) << 6 | (next[2] & 0x3f);
            next += 3;
        } else {
            break;
        }
        printed[printedCount++] = c;
        if (printedCount == PrintRunLength)
            flushPrinted();
    }
    return next;
}

void VtParser::flushPrinted()
{
    if (printedCount == 0)
        return;
    handler.print(printed, printedCount);
    printedCount = 0;
}

void VtParser::ground(unsigned char byte)
{
    if (pendingBytes != 0) {
        if (byte >= nextLow && byte <= nextHigh) {
            partial = (partial << 6) | (byte & 0x3f);
            nextLow = 0x80;
            nextHigh = 0xbf;
            if (--pendingBytes == 0)
                character(partial);
            return;
        }
        // A character cut short is one U+FFFD; the byte that cut it starts afresh.
        pendingBytes = 0;
        character(Replacement);
    }
    if (byte < 0x20) {
        if (byte == Escape)
            enterEscape();
        else
            execute(byte);
    } else if (byte < Delete) {
        character(byte);
    } else if (byte > Delete) {
        startCharacter(byte);
    }
}

// The lead byte fixes the length and, for some leads, a narrower range for the first
// continuation byte: that is what refuses overlong forms (E0, F0), surrogates (ED) and values
// above U+10FFFF (F4). C0, C1 and F5-FF never lead, and a continuation byte never starts one.
void VtParser::startCharacter(unsigned char byte)
{
    nextLow = 0x80;
    nextHigh = 0xbf;
    if (byte >= 0xc2 && byte <= 0xdf) {
        partial = byte & 0x1f;
        pendingBytes = 1;
    } else if (byte >= 0xe0 && byte <= 0xef) {
        partial = byte & 0x0f;
        pendingBytes = 2;
        if (byte == 0xe0)
            nextLow = 0xa0;
        else if (byte == 0xed)
            nextHigh = 0x9f;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
        partial = byte & 0x07;
        pendingBytes = 3;
        if (byte == 0xf0)
            nextLow = 0x90;
        else if (byte == 0xf4)
            nextHigh = 0x8f;
    } else {
        character(Replacement);
    }
}

// U+0080..U+009F are C1 controls written as UTF-8. xterm neither executes them (a C1 control
// taken from decoded text would need the text processed twice) nor shows them, and neither do
// we: no width to give them, no control to run.
void VtParser::character(char32_t codePoint)
{
    if (discardCharacter) {
        discardCharacter = false;
        return;
    }
    if (codePoint >= 0x80 && codePoint <= 0x9f)
        return;
    printed[printedCount++] = codePoint;
    if (printedCount == PrintRunLength)
        flushPrinted();
}

void VtParser::execute(unsigned char control)
{
    flushPrinted();
    handler.execute(control);
}

void VtParser::enterEscape()
{
    flushPrinted();
    state = State::Escape;
    intermediates = VtIntermediates();
    tooManyIntermediates = false;
}

void VtParser::enterSequence(State next)
{
    state = next;
    params.fields = 0;
    params.present = 0;
    params.subParameters = 0;
    intermediates = VtIntermediates();
    tooManyIntermediates = false;
}

void VtParser::collect(unsigned char byte)
{
    if (intermediates.count == VtIntermediates::MaximumCount) {
        tooManyIntermediates = true;
        return;
    }
    intermediates.collected[intermediates.count++] = char(byte);
}

void VtParser::parameterByte(unsigned char byte)
{
    if (params.fields == 0) {
        params.fields = 1;
        params.values[0] = 0;
    }
    if (byte <= '9') {
        const int index = params.fields - 1;
        if (index >= VtParams::MaximumCount)
            return;
        const unsigned value = params.values[index] * 10u + (byte - '0');
        params.values[index] =
            std::uint16_t(std::min<unsigned>(value, VtParams::MaximumValue));
        params.present |= 1u << index;
        return;
    }
    // ';' starts a parameter, ':' a sub-parameter of the one before.
    if (params.fields > VtParams::MaximumCount)
        return;
    const int index = params.fields++;
    if (index == VtParams::MaximumCount)
        return;
    params.values[index] = 0;
    if (byte == ':')
        params.subParameters |= 1u << index;
}

// The parameters and the final byte of a CSI sequence, most of what SGR and cursor moves are
// made of, taken here without a step per byte. It stops before anything else (a private
// marker, an intermediate, a control), which headerByte() takes, and after the final byte.
const unsigned char *VtParser::csiRun(const unsigned char *next, const unsigned char *end)
{
    while (next != end) {
        const unsigned char byte = *next;
        if (byte >= '0' && byte <= ';') {
            parameterByte(byte);
            state = State::CsiParam;
            ++next;
        } else if (byte >= 0x40 && byte < Delete) {
            state = State::Ground;
            if (!tooManyIntermediates)
                handler.csi(params, intermediates, char(byte));
            return next + 1;
        } else {
            break;
        }
    }
    return next;
}

// Bytes past the introducer: the anywhere transitions first (ESC starts over, CAN and SUB
// cancel), then the state's own table.
void VtParser::sequenceByte(unsigned char byte)
{
    // As xterm, the coordinates of ESC Y are any two bytes, controls and ESC included.
    if (state == State::Vt52Row) {
        vt52Row = int(byte) - 32;
        state = State::Vt52Column;
        return;
    }
    if (state == State::Vt52Column) {
        state = State::Ground;
        handler.cursorAddress(vt52Row, int(byte) - 32);
        return;
    }
    if (byte == Escape) {
        enterEscape();
        return;
    }
    if (byte == Cancel || byte == Substitute) {
        state = State::Ground;
        execute(byte);
        return;
    }
    switch (state) {
    case State::Escape:
    case State::EscapeIntermediate:
        escapeByte(byte);
        break;
    case State::CsiEntry:
    case State::CsiParam:
    case State::CsiIntermediate:
    case State::CsiIgnore:
    case State::DcsEntry:
    case State::DcsParam:
    case State::DcsIntermediate:
        headerByte(byte);
        break;
    case State::DcsIgnore:
    case State::IgnoredString:
        break;
    default:
        break;
    }
}

// A non-ASCII character inside a control sequence ends it unfinished, and the character goes
// with it, as in xterm.
void VtParser::abandonSequence(unsigned char byte)
{
    state = State::Ground;
    discardCharacter = true;
    startCharacter(byte);
}

void VtParser::escapeByte(unsigned char byte)
{
    if (byte < 0x20) {
        execute(byte);
    } else if (vt52 && byte < Delete) {
        if (byte == 'Y') {
            state = State::Vt52Row;
            return;
        }
        state = State::Ground;
        handler.esc(intermediates, char(byte));
    } else if (byte < 0x30) {
        collect(byte);
        state = State::EscapeIntermediate;
    } else if (byte < Delete) {
        if (state == State::EscapeIntermediate) {
            escapeDispatch(byte);
            return;
        }
        switch (byte) {
        case '[':
            enterSequence(State::CsiEntry);
            break;
        case ']':
            state = State::OscString;
            text.clear();
            textDropped = false;
            break;
        case 'P':
            enterSequence(State::DcsEntry);
            break;
        case 'X':
        case '^':
        case '_':
            state = State::IgnoredString;
            break;
        default:
            escapeDispatch(byte);
            break;
        }
    } else if (byte > Delete) {
        abandonSequence(byte);
    }
}

void VtParser::escapeDispatch(unsigned char final)
{
    state = State::Ground;
    if (tooManyIntermediates)
        return;
    if (intermediates.count == 0 && final >= 0x40 && final <= 0x5f) {
        // ESC Fe is the 7-bit form of a C1 control; ST alone has nothing to end.
        if (final != '\\')
            execute(final + 0x40);
        return;
    }
    handler.esc(intermediates, char(final));
}

// The header of a CSI or DCS sequence, one table for both: a CSI executes the C0 controls
// inside it and dispatches at its final byte, where a DCS header ignores them and its final
// byte starts the string.
void VtParser::headerByte(unsigned char byte)
{
    const bool dcs = state == State::DcsEntry || state == State::DcsParam
                     || state == State::DcsIntermediate;
    if (byte < 0x20) {
        if (!dcs)
            execute(byte);
        return;
    }
    if (byte == Delete)
        return;
    if (byte > Delete) {
        abandonSequence(byte);
        return;
    }
    if (state == State::CsiIgnore) {
        if (byte >= 0x40)
            state = State::Ground;
        return;
    }
    if (byte >= 0x40) {
        if (dcs) {
            dcsFinal = char(byte);
            text.clear();
            textDropped = false;
            state = tooManyIntermediates ? State::DcsIgnore : State::DcsPassthrough;
        } else {
            state = State::Ground;
            if (!tooManyIntermediates)
                handler.csi(params, intermediates, char(byte));
        }
        return;
    }
    if (byte < 0x30) {
        collect(byte);
        state = dcs ? State::DcsIntermediate : State::CsiIntermediate;
        return;
    }
    // 0x30-0x3F: parameter bytes, or a private marker where one may stand.
    const State ignore = dcs ? State::DcsIgnore : State::CsiIgnore;
    const State param = dcs ? State::DcsParam : State::CsiParam;
    if (state == State::CsiIntermediate || state == State::DcsIntermediate) {
        state = ignore;
    } else if (byte >= 0x3c) {
        if (state == State::CsiEntry || state == State::DcsEntry) {
            intermediates.privateMarker = char(byte);
            state = param;
        } else {
            state = ignore;
        }
    } else {
        parameterByte(byte);
        state = param;
    }
}

// The bytes an OSC or DCS string keeps, taken a run at a time: everything from 0x20 up (UTF-8
// stays as it is), and in a DCS the C0 controls that do not end it.
const unsigned char *VtParser::stringRun(const unsigned char *from, const unsigned char *end)
{
    const unsigned char *stop = from;
    if (state == State::OscString) {
        while (stop != end && *stop >= 0x20)
            ++stop;
    } else {
        while (stop != end && *stop != Escape && *stop != Cancel && *stop != Substitute
               && *stop != Delete)
            ++stop;
    }
    keep(from, stop);
    return stop;
}

void VtParser::keep(const unsigned char *from, const unsigned char *to)
{
    if (textDropped || from == to)
        return;
    const std::size_t limit = state == State::OscString ? MaximumOscLength : MaximumDcsLength;
    const auto length = std::size_t(to - from);
    if (length > limit - text.size()) {
        textDropped = true;
        std::string().swap(text);
        return;
    }
    text.append(reinterpret_cast<const char *>(from), length);
}

void VtParser::stringByte(unsigned char byte)
{
    switch (byte) {
    case Escape:
        endString(false);
        enterEscape();
        break;
    case Cancel:
    case Substitute:
        text.clear();
        state = State::Ground;
        execute(byte);
        break;
    case Bell:
        if (state == State::OscString) {
            endString(true);
            state = State::Ground;
        }
        break;
    default:
        // The other C0 controls inside an OSC, and DEL inside a DCS, are ignored.
        break;
    }
}

void VtParser::endString(bool endedByBell)
{
    if (!textDropped) {
        if (state == State::OscString)
            handler.osc(text, endedByBell);
        else
            handler.dcs(params, intermediates, dcsFinal, text);
    }
    textDropped = false;
    if (text.capacity() > KeptStringCapacity)
        std::string().swap(text);
    else
        text.clear();
}
