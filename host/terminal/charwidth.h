#pragma once

// The columns a code point takes on the screen: 1; 2 for East Asian Wide and Fullwidth ones;
// 0 for marks and format characters, which go with the character before them. -1 for code
// points never shown, for the caller to drop without moving the cursor: the C0 and C1
// controls, DEL, surrogates and anything past U+10FFFF.
int characterWidth(char32_t c);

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
