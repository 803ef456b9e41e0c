#pragma once

#include <QPair>
#include <QString>

class TerminalGrid;
class TerminalMarks;
struct TerminalCell;

// Reading a grid's lines as text, line numbers as TerminalGrid::line() takes them.

// The stored cells of a line, count of them; cells beyond count are empty. Null for a line
// that is not there.
const TerminalCell *lineCells(const TerminalGrid &grid, int line, int *count);
// The columns up to the last one that is not blank.
int lineLength(const TerminalGrid &grid, int line);
// The columns up to the last cell the program wrote, spaces included.
int writtenLength(const TerminalCell *cells, int count);
// Whether the text of a line goes on on the next one because it reached the last column
// (rather than a line break).
bool lineWraps(const TerminalGrid &grid, int line);
// A cell's character and its marks; a space for an empty cell, nothing for a wide
// character's right half.
QString cellText(const TerminalCell &cell, const TerminalMarks &marks);
// The text of the cells [from, to) of a line, without the blanks after its last character.
QString lineText(const TerminalGrid &grid, int line, int from, int to);
// Letters, digits and the underscore.
bool isWordCharacter(char32_t c);
// The columns [first, last) of the word under a cell of a line; equal where no word is.
QPair<int, int> wordColumns(const TerminalGrid &grid, int line, int column);
// The first and last line of the text the program wrote through a line: every row the
// terminal wrapped it on, in the scrollback too.
QPair<int, int> wrappedLines(const TerminalGrid &grid, int line);
