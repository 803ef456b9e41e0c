#pragma once

#include "terminal/terminalcell.h"

#include <QPair>
#include <QtGlobal>

#include <array>
#include <vector>

// What one paint of the view showed, line by line, and what the whole page depended on: two
// pages with the same frame differ only in the lines that compare unequal.
struct PaintedLine
{
    std::vector<TerminalCell> cells;
    QPair<int, int> selected;
    int cursorColumn = -1;
    std::vector<QPair<int, int>> found; // the columns of search matches, in order
    // The columns [first, second) where the line shows something else than before: its cells,
    // the cursor, the selection, the matches. Empty (first == second) when it shows the same.
    QPair<int, int> columnsChanged(const PaintedLine &before) const;
};

struct PaintedPage
{
    int offset = 0;
    int columns = 0;
    bool reverseVideo = false;
    int cursorShape = 0;
    bool focused = false;
    bool blinkHidden = false;
    quint32 cursorColour = 0; // the one the program set, else 0
    std::array<quint32, 258> colours = {}; // the palette, then the default colours
    std::vector<PaintedLine> lines;
    bool sameFrame(const PaintedPage &other) const;
};
