#pragma once

#include "terminalscreen.h"

#include <cstring>

#include <string.h>

// libvterm 0.1.4 parses CSI ? 2004 h but keeps no state for it, so the modes it does not keep
// are followed here, on the same bytes, across writes that split a sequence.
class TerminalScreen::ModeScanner
{
public:
    // Calls set(mode, on) for each DEC private mode set or reset, and reset(end) for RIS, end
    // being the index in bytes just after it.
    template <typename SetMode, typename Reset>
    void scan(const char *bytes, qsizetype size, SetMode set, Reset reset)
    {
        const char *at = bytes;
        const char *end = bytes + size;
        while (at < end) {
            if (phase == Ground) {
                const void *escape = std::memchr(at, 0x1b, size_t(end - at));
                if (!escape)
                    return;
                at = static_cast<const char *>(escape) + 1;
                phase = Escape;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(*at++);
            if (c == 0x18 || c == 0x1a) {
                phase = Ground;
                continue;
            }
            if (c == 0x1b) {
                phase = Escape;
                continue;
            }
            switch (phase) {
            case Escape:
                if (c == '[') {
                    phase = Csi;
                    length = 0;
                    privateMode = false;
                    broken = false;
                } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                    phase = String;
                } else {
                    if (c == 'c')
                        reset(at - bytes);
                    phase = Ground;
                }
                break;
            case Csi:
                if (c == '?' && length == 0 && !privateMode) {
                    privateMode = true;
                } else if ((c >= '0' && c <= '9') || c == ';' || c == ':') {
                    if (length < int(sizeof params) - 1)
                        params[length++] = char(c);
                    else
                        broken = true;
                } else if (c >= 0x40 && c <= 0x7e) {
                    if (privateMode && !broken && (c == 'h' || c == 'l'))
                        finish(set, c == 'h');
                    phase = Ground;
                } else if (c >= 0x20) {
                    broken = true; // intermediates: some other sequence
                }
                break;
            case String:
                if (c == 0x07)
                    phase = Ground;
                break;
            case Ground:
                break;
            }
        }
    }

private:
    template <typename SetMode>
    void finish(SetMode set, bool on)
    {
        int value = 0;
        bool any = false;
        for (int i = 0; i <= length; ++i) {
            if (i == length || params[i] == ';') {
                if (any)
                    set(value, on);
                value = 0;
                any = false;
            } else if (params[i] >= '0' && params[i] <= '9') {
                value = qMin(value * 10 + (params[i] - '0'), 1000000);
                any = true;
            }
        }
    }

    enum Phase { Ground, Escape, Csi, String } phase = Ground;
    char params[64];
    int length = 0;
    bool privateMode = false;
    bool broken = false;
};

// libvterm 0.1.4 decodes each write on its own: a UTF-8 character or an OSC string (a title)
// split between two reads of the pty comes out as U+FFFD or is lost. So the incomplete end of
// a write waits for the next one; a string that never ends is let go after StringLimit bytes.
inline qsizetype TerminalScreen::completePart(const char *bytes, qsizetype size)
{
    constexpr qsizetype StringLimit = 4096;
    // Whether the escape at index starts a string that has not ended before end.
    const auto openString = [bytes](qsizetype index, qsizetype end) {
        const char kind = bytes[index + 1];
        return (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X')
               && !std::memchr(bytes + index + 2, 0x07, size_t(end - index - 2))
               && end - index < StringLimit;
    };
    const void *found = ::memrchr(bytes, 0x1b, size_t(size));
    if (found) {
        const qsizetype escape = static_cast<const char *>(found) - bytes;
        if (escape == size - 1) {
            // Perhaps the first half of the terminator of a string before it.
            const void *before = ::memrchr(bytes, 0x1b, size_t(escape));
            if (before) {
                const qsizetype start = static_cast<const char *>(before) - bytes;
                if (openString(start, escape))
                    return start;
            }
            return escape;
        }
        if (openString(escape, size))
            return escape;
    }
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[size - back]);
        if (c < 0x80)
            break;
        if (c >= 0xc0) {
            const qsizetype needed = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
            return needed > back ? size - back : size;
        }
    }
    return size;
}
