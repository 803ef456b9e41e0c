// Drives the terminal's parser with each input, three times: whole, cut at points the input
// chooses, and (up to 8 KiB) a byte at a time. Every run must make the same calls (print runs
// joined), and every call must keep to the parser's bounds: printed characters are neither
// controls nor surrogates nor above U+10FFFF, parameters and intermediates within their counts
// and values, strings within their caps, final bytes in their ranges. Nothing may crash or hang.
//
// Input layout: byte 0 picks the cuts (bits 0-5: the longest piece less one; bits 6-7 and the
// length seed the piece lengths). Byte 1 from 0xE0 to 0xFE repeats the middle of the stream
// 2^(byte1 - 0xE0) times, up to a little past the DCS cap in all, and 0xFF repeats it up to a
// little past the OSC cap: that is how a short input reaches the caps. (Long streams are slow
// to check, so the longest take a value of their own.) Byte 1 from 0xD0 to 0xDF parses the
// stream in VT52 mode instead. Bytes 2 and 3 are the lengths of the
// stream's prefix and middle. The stream is the rest.

#include "fuzzsupport.h"
#include "terminal/vtparser.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t LongStream = VtParser::MaximumDcsLength + 4096;
constexpr std::size_t LongestStream = VtParser::MaximumOscLength + 4096;
// A byte-at-a-time run only for streams up to this long.
constexpr std::size_t LongestBytewise = 8 * 1024;

void put32(std::string &log, std::uint32_t value)
{
    log.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// Checks each call and writes it into one log, so two runs compare as strings.
class CheckingHandler : public VtHandler
{
public:
    explicit CheckingHandler(bool vt52) : vt52(vt52) {}
    std::string log;

    void print(const char32_t *chars, std::size_t count) override
    {
        FUZZ_CHECK(count > 0 && count <= VtParser::PrintRunLength, "a print run of %zu", count);
        if (!lastWasPrint)
            log += 'P';
        lastWasPrint = true;
        for (std::size_t i = 0; i < count; ++i) {
            const char32_t c = chars[i];
            FUZZ_CHECK(c >= 0x20 && c != 0x7f && !(c >= 0x80 && c <= 0x9f), "printed control %#x",
                       unsigned(c));
            FUZZ_CHECK(!(c >= 0xd800 && c <= 0xdfff), "printed surrogate %#x", unsigned(c));
            FUZZ_CHECK(c <= 0x10ffff, "printed %#x", unsigned(c));
        }
        log.append(reinterpret_cast<const char *>(chars), count * sizeof *chars);
    }
    void execute(unsigned char control) override
    {
        // C1 only from ESC Fe, and never the introducers of what the parser handles itself.
        const bool c1 = control >= 0x80 && control <= 0x9f && control != 0x90 && control != 0x98
                        && (control < 0x9b || control > 0x9f);
        FUZZ_CHECK(control < 0x20 || c1, "executed %#x", control);
        start('X');
        log += char(control);
    }
    void csi(const VtParams &params, const VtIntermediates &intermediates, char final) override
    {
        start('C');
        sequence(params, intermediates, final);
    }
    void esc(const VtIntermediates &intermediates, char final) override
    {
        FUZZ_CHECK(intermediates.marker() == 0, "ESC with a private marker");
        // In VT52 mode ESC and any one byte is the sequence, and ESC Y comes as an address.
        FUZZ_CHECK(vt52 ? intermediates.bytes().empty() && final >= 0x20 && final <= 0x7e
                            && final != 'Y'
                        : final >= 0x30 && final <= 0x7e,
                   "ESC final %#x", unsigned(final));
        // ESC Fe without intermediates is a C1 control, handed on by execute().
        FUZZ_CHECK(vt52 || !intermediates.bytes().empty() || final < 0x40 || final > 0x5f,
                   "ESC %c came as an escape", final);
        start('E');
        checkIntermediates(intermediates);
        log += final;
    }
    void osc(std::string_view payload, bool endedByBell) override
    {
        FUZZ_CHECK(payload.size() <= VtParser::MaximumOscLength, "an OSC of %zu", payload.size());
        start(endedByBell ? 'O' : 'o');
        string(payload);
    }
    void dcs(const VtParams &params, const VtIntermediates &intermediates, char final,
             std::string_view payload) override
    {
        FUZZ_CHECK(payload.size() <= VtParser::MaximumDcsLength, "a DCS of %zu", payload.size());
        start('D');
        sequence(params, intermediates, final);
        string(payload);
    }

    void cursorAddress(int row, int column) override
    {
        FUZZ_CHECK(vt52, "ESC Y as an address outside VT52 mode");
        FUZZ_CHECK(row >= -32 && row <= 223 && column >= -32 && column <= 223,
                   "ESC Y at %d %d", row, column);
        start('Y');
        log += char(row + 32);
        log += char(column + 32);
    }

private:
    const bool vt52;

    void start(char kind)
    {
        lastWasPrint = false;
        log += kind;
    }
    void checkIntermediates(const VtIntermediates &intermediates)
    {
        const std::string_view bytes = intermediates.bytes();
        FUZZ_CHECK(bytes.size() <= VtIntermediates::MaximumCount, "%zu intermediates",
                   bytes.size());
        for (const char c : bytes)
            FUZZ_CHECK(c >= 0x20 && c <= 0x2f, "intermediate %#x", unsigned(c));
        log += char(bytes.size());
        log += bytes;
    }
    void sequence(const VtParams &params, const VtIntermediates &intermediates, char final)
    {
        const char marker = intermediates.marker();
        FUZZ_CHECK(marker == 0 || (marker >= 0x3c && marker <= 0x3f), "marker %#x",
                   unsigned(marker));
        FUZZ_CHECK(final >= 0x40 && final <= 0x7e, "final %#x", unsigned(final));
        FUZZ_CHECK(params.count() >= 0 && params.count() <= VtParams::MaximumCount,
                   "%d parameters", params.count());
        log += marker;
        checkIntermediates(intermediates);
        log += final;
        log += char(params.count());
        for (int i = 0; i < params.count(); ++i) {
            const int value = params.at(i);
            FUZZ_CHECK(value >= 0 && value <= VtParams::MaximumValue, "parameter %d", value);
            FUZZ_CHECK(!params.isOmitted(i) || value == 0, "omitted parameter %d", value);
            FUZZ_CHECK(i > 0 || !params.isSubParameter(i), "the first field is a sub-parameter");
            const int following = params.subParameterCount(i);
            FUZZ_CHECK(following >= 0 && i + following < params.count(), "%d sub-parameters at %d",
                       following, i);
            put32(log, std::uint32_t(value) | (params.isOmitted(i) ? 1u << 16 : 0)
                           | (params.isSubParameter(i) ? 1u << 17 : 0));
        }
        FUZZ_CHECK(params.at(params.count()) == 0 && params.isOmitted(params.count()),
                   "a field beyond the count");
    }
    void string(std::string_view payload)
    {
        put32(log, std::uint32_t(payload.size()));
        log += payload;
    }

    bool lastWasPrint = false;
};

// xorshift: the same cuts for the same input.
std::uint32_t nextRandom(std::uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::string parsed(std::string_view stream, std::size_t longestPiece, std::uint32_t seed,
                   bool vt52)
{
    CheckingHandler handler(vt52);
    VtParser parser(handler);
    parser.setVt52(vt52);
    std::uint32_t state = seed | 1u;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t piece =
            longestPiece == 0 ? stream.size() : 1 + nextRandom(state) % longestPiece;
        const std::size_t length = std::min(piece, stream.size() - at);
        parser.feed(stream.substr(at, length));
        at += length;
    }
    return handler.log;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    InputCursor input(data, size);
    const uint8_t cuts = input.byte();
    const unsigned repeat = input.byte();
    const std::size_t repeats = repeat >= 0xe0 ? std::size_t(1) << (repeat - 0xe0) : 0;
    const std::size_t longest = repeat == 0xff ? LongestStream : LongStream;
    const bool vt52 = repeat >= 0xd0 && repeat < 0xe0;
    std::size_t prefixLength = input.byte();
    std::size_t middleLength = input.byte();
    const std::size_t header = size < 4 ? size : 4;
    const std::string_view body(reinterpret_cast<const char *>(data) + header, size - header);
    prefixLength = std::min(prefixLength, body.size());
    middleLength = std::min(middleLength, body.size() - prefixLength);

    std::string stream(body);
    if (repeats > 0 && middleLength > 0) {
        // Doubled rather than appended one copy at a time: a million small appends under the
        // sanitizers would cost more than the parsing.
        const std::size_t length = std::min(repeats, longest / middleLength) * middleLength;
        std::string middle(body.substr(prefixLength, middleLength));
        middle.reserve(length);
        while (middle.size() < length)
            middle.append(middle, 0, std::min(middle.size(), length - middle.size()));
        stream.assign(body.substr(0, prefixLength));
        stream += middle;
        stream += body.substr(prefixLength + middleLength);
    }

    const std::string whole = parsed(stream, 0, 0, vt52);
    const std::size_t longestPiece = 1 + (cuts & 63);
    const std::uint32_t seed = (std::uint32_t(cuts) << 24) ^ std::uint32_t(size);
    FUZZ_CHECK(parsed(stream, longestPiece, seed, vt52) == whole,
               "cut into pieces of up to %zu bytes, the calls differ", longestPiece);
    if (stream.size() <= LongestBytewise)
        FUZZ_CHECK(parsed(stream, 1, 0, vt52) == whole, "a byte at a time, the calls differ");
    return 0;
}
