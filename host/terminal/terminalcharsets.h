#pragma once

#include <string_view>

// The character sets a program designates into G0-G3 and what they make of the 94 (or 96)
// characters of GL, as xterm 379 shows them with UTF-8 on and national sets off: a national
// set (German, French and the rest) stays ASCII, every 96-character set is ISO Latin-1, and
// DEC's own sets have their tables; xterm's U+2E2E stands where a set has no character.
namespace TerminalCharsets {

// The sets by the code the core keeps: 'B' ASCII, '0' DEC line drawing, 'A' British,
// '<' DEC supplemental, '>' DEC technical, 'L' ISO Latin-1, 'V' VT52's graphics.
// The set an ESC with these intermediates and final designates, and into which of G0-G3;
// -1 for an escape that designates nothing.
int designation(std::string_view intermediates, char final, char *set);
char32_t map(char set, char32_t c);

} // namespace TerminalCharsets
