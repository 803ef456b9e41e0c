#pragma once

#include "glyphpainter.h"
#include "paintedpage.h"

#include <QFont>
#include <QPair>
#include <QRawFont>
#include <QRgb>
#include <QSize>

class QPainter;
class TerminalScreen;

// What a page shows where no cell has a background of its own; reverse video (DECSCNM) swaps
// the defaults.
QRgb pageBackground(const PaintedPage &page);

// How one line of a page becomes fills and glyphs, in cells of the font's advance and line
// spacing, each rounded up to whole pixels, from a margin. Cells are painted from the page;
// the screen resolves their colours.
class CellPainter
{
public:
    CellPainter(const TerminalScreen &screen, int margin);

    void setFont(const QFont &font);
    QSize cellSize() const { return cell; }

    // The backgrounds of the columns [first, second) of the page's row.
    void paintFills(QPainter &painter, const PaintedPage &page, int row,
                    const QPair<int, int> &columns) const;
    // The text, cursor and decorations of those columns, over every line's fills; true when
    // some of it blinks.
    bool paintText(QPainter &painter, const PaintedPage &page, int row,
                   const QPair<int, int> &columns) const;

private:
    template <typename Paint>
    void forEachCell(const PaintedPage &page, int row, const QPair<int, int> &columnRange,
                     Paint paint) const;

    const TerminalScreen &screen;
    const int margin;
    QSize cell{1, 1};
    int ascent = 0;
    QRawFont rawFonts[4]; // regular, bold, italic, bold italic
    QFont fonts[4];
    BlockExtent blocks[4];
    mutable ShapedCells shaped; // of these fonts
    qreal advance = 1; // the font's own, narrower than a cell by the rounding
};
