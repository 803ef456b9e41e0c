#pragma once

// The columns a code point takes on the screen: 1; 2 for East Asian Wide and Fullwidth ones;
// 0 for marks and format characters, which go with the character before them. -1 for code
// points never shown, for the caller to drop without moving the cursor: the C0 and C1
// controls, DEL, surrogates and anything past U+10FFFF.
int characterWidth(char32_t c);
