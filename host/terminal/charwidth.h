#pragma once

#include <array>

// The columns a code point takes on the screen: 1; 2 for East Asian Wide and Fullwidth ones;
// 0 for marks and format characters, which go with the character before them. -1 for code
// points never shown, for the caller to drop without moving the cursor: the C0 and C1
// controls, DEL, surrogates and anything past U+10FFFF.
inline int characterWidth(char32_t c);

namespace CharacterWidths {
// Blocks of BlockSize code points that all have one width, up to TabledLimit: the width, or
// MixedBlock for a block whose code points differ, which searched() answers. Looked up inline,
// as text beyond ASCII takes a lookup a character.
constexpr char32_t BlockSize = 64;
constexpr char32_t TabledLimit = 0x40000;
constexpr signed char MixedBlock = -2;
extern const std::array<signed char, TabledLimit / BlockSize> blockWidths;
int searched(char32_t c);
} // namespace CharacterWidths

inline int characterWidth(char32_t c)
{
    if (c >= 0x20 && c < 0x7f)
        return 1;
    if (c >= 0xa0 && c < CharacterWidths::TabledLimit && (c < 0xd800 || c > 0xdfff)) {
        const int width = CharacterWidths::blockWidths[c / CharacterWidths::BlockSize];
        if (width != CharacterWidths::MixedBlock)
            return width;
    }
    return CharacterWidths::searched(c);
}

// The three kinds of emoji sequence that show as one character: a flag is a pair of regional
// indicators; a skin-tone modifier goes with the emoji before it; after a zero width joiner an
// Extended_Pictographic code point joins the one before it.
inline bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1f1e6 && c <= 0x1f1ff;
}
inline bool isEmojiModifier(char32_t c)
{
    return c >= 0x1f3fb && c <= 0x1f3ff;
}
constexpr char32_t ZeroWidthJoiner = 0x200d;
bool isPictographic(char32_t c);
