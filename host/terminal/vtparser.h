#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bytes from the program to actions: the VT500-series state machine with UTF-8 in front of it.
// Everything it keeps is bounded, whatever the program writes:
//   parameters      32 fields, sub-parameters included; the sequence still dispatches with the
//                   first 32 when there are more. Each value is clamped to 65535.
//   intermediates   2; a sequence with more is ignored.
//   OSC string      1 MiB (an OSC 52 clipboard of 768 KiB in base64); DCS string 64 KiB.
//                   A longer string is dropped whole, never handed on cut short.
//   SOS, PM, APC    skipped; nothing of them is kept.
//   print runs      at most 512 characters a call.
// C1 controls come only from 7-bit escapes (ESC D is execute(0x84)): bytes 0x80-0x9F are parts
// of UTF-8, and alone they are U+FFFD. Feeding the same bytes in any pieces gives the same calls,
// except that a run of printable characters may be handed on in more pieces.

// The parameters of a CSI or DCS sequence. A value after ':' is a sub-parameter of the
// parameter before it (SGR 38:2::r:g:b, 4:3), so it is never taken for a parameter of its own.
class VtParams
{
public:
    static constexpr int MaximumCount = 32;
    static constexpr int MaximumValue = 65535;

    // 0 for a sequence without parameter bytes; else the number of fields, empty ones included.
    int count() const { return fields < MaximumCount ? fields : MaximumCount; }
    // 0 where the field is omitted or beyond count().
    int at(int index) const { return index >= 0 && index < count() ? values[index] : 0; }
    // fallback where the field is omitted, 0 or beyond count(): xterm reads 0 as the default.
    int valueOr(int index, int fallback) const
    {
        const int value = at(index);
        return value == 0 ? fallback : value;
    }
    bool isOmitted(int index) const
    {
        return index < 0 || index >= count() || !bit(present, index);
    }
    bool isSubParameter(int index) const
    {
        return index >= 0 && index < count() && bit(subParameters, index);
    }
    // How many sub-parameters follow the field at index.
    int subParameterCount(int index) const;

private:
    friend class VtParser;
    static bool bit(std::uint32_t mask, int index) { return (mask >> index) & 1u; }

    std::uint16_t values[MaximumCount] = {};
    std::uint32_t present = 0;
    std::uint32_t subParameters = 0;
    int fields = 0; // up to MaximumCount + 1: past the last field kept
};

// What comes between the introducer and the final byte: a private marker (only first, right
// after CSI or DCS) and up to two intermediate bytes (0x20-0x2F).
class VtIntermediates
{
public:
    static constexpr std::size_t MaximumCount = 2;

    char marker() const { return privateMarker; } // '<', '=', '>', '?' or 0
    std::string_view bytes() const { return {collected, count}; }
    bool none() const { return privateMarker == 0 && count == 0; }

private:
    friend class VtParser;
    char privateMarker = 0;
    unsigned char count = 0;
    char collected[MaximumCount] = {};
};

class VtHandler
{
public:
    virtual ~VtHandler();
    // A run of printable characters: no controls, no surrogates, nothing above U+10FFFF.
    virtual void print(const char32_t *chars, std::size_t count) = 0;
    // C0 controls (CAN and SUB too, after they cancel a sequence), and C1 controls from ESC Fe.
    virtual void execute(unsigned char control) = 0;
    virtual void csi(const VtParams &params, const VtIntermediates &intermediates, char final) = 0;
    virtual void esc(const VtIntermediates &intermediates, char final) = 0;
    // The whole string, raw bytes (UTF-8 undecoded); a reply ends the way the query did.
    virtual void osc(std::string_view payload, bool endedByBell) = 0;
    virtual void dcs(const VtParams &params, const VtIntermediates &intermediates, char final,
                     std::string_view payload) = 0;
    // VT52's ESC Y: the two bytes after it less 32 each, unchecked (negative for a control).
    virtual void cursorAddress(int row, int column) = 0;
};

class VtParser
{
public:
    static constexpr std::size_t MaximumOscLength = 1u << 20;
    static constexpr std::size_t MaximumDcsLength = 1u << 16;
    static constexpr std::size_t PrintRunLength = 512;

    explicit VtParser(VtHandler &handler);

    void feed(std::string_view bytes);
    void feed(const char *bytes, std::size_t size) { feed(std::string_view(bytes, size)); }
    // Back to the ground state, dropping any unfinished sequence or character.
    void reset();
    // VT52 mode: ESC and one byte is the whole sequence (no CSI, OSC or DCS), ESC Y takes two.
    void setVt52(bool on) { vt52 = on; }

private:
    enum class State : unsigned char {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        DcsEntry,
        DcsParam,
        DcsIntermediate,
        DcsPassthrough,
        DcsIgnore,
        OscString,
        IgnoredString,
        Vt52Row,
        Vt52Column,
    };

    const unsigned char *asciiRun(const unsigned char *next, const unsigned char *end);
    const unsigned char *printRun(const unsigned char *next, const unsigned char *end);
    void ground(unsigned char byte);
    void startCharacter(unsigned char byte);
    void character(char32_t codePoint);
    void flushPrinted();
    void sequenceByte(unsigned char byte);
    void abandonSequence(unsigned char byte);
    void escapeByte(unsigned char byte);
    void headerByte(unsigned char byte);
    const unsigned char *csiRun(const unsigned char *next, const unsigned char *end);
    void stringByte(unsigned char byte);
    const unsigned char *stringRun(const unsigned char *from, const unsigned char *end);

    void enterEscape();
    void enterSequence(State next);
    void collect(unsigned char byte);
    void parameterByte(unsigned char byte);
    void escapeDispatch(unsigned char final);
    void execute(unsigned char control);
    void endString(bool endedByBell);
    void keep(const unsigned char *from, const unsigned char *to);

    VtHandler &handler;
    State state = State::Ground;

    // The character being decoded: the bits so far, the bytes still to come, and the range the
    // next byte must be in (narrower than 0x80-0xBF after some lead bytes, which is what keeps
    // overlong forms, surrogates and values above U+10FFFF out).
    char32_t partial = 0;
    unsigned char pendingBytes = 0;
    unsigned char nextLow = 0x80;
    unsigned char nextHigh = 0xbf;
    bool discardCharacter = false;

    char32_t printed[PrintRunLength];
    std::size_t printedCount = 0;

    VtParams params;
    VtIntermediates intermediates;
    bool tooManyIntermediates = false;
    char dcsFinal = 0;
    std::string text;
    bool textDropped = false;
    bool vt52 = false;
    int vt52Row = 0;
};
