#pragma once

#include "terminal/terminalscreen.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QVector>

class QPainter;
class QRect;
struct CellStyle;

// What a font's full block covers, above (negative) and below its baseline; its ascent and
// descent where it has none. Box drawing and blocks stretch it to the cell's height.
struct BlockExtent
{
    qreal top = 0;
    qreal bottom = 0;
};
BlockExtent blockExtent(const QRawFont &raw);

// The glyphs of cells shaped once, by font variant, span and text, positioned from the cell's
// origin; bounded, and emptied with the font.
class ShapedCells
{
public:
    const QList<QGlyphRun> *find(int font, int span, const QString &text) const;
    const QList<QGlyphRun> &insert(int font, int span, const QString &text,
                                   QList<QGlyphRun> runs);
    void clear();

private:
    QHash<QString, QList<QGlyphRun>> cells[4][2];
};

// The text of a line's cells: glyphs the font has for a single character go in runs of one
// font and colour, each drawn in one call; box drawing is stretched to its cell, in runs of
// neighbours alike; the rest is shaped once and drawn alone. Origins are on the baseline,
// ascent below the cell's top.
class GlyphPainter
{
public:
    GlyphPainter(QPainter &painter, const TerminalMarks &marks, const QRawFont (&rawFonts)[4],
                 const QFont (&fonts)[4], const BlockExtent (&blocks)[4], ShapedCells &shaped,
                 QSize cell, int ascent, qreal advance);
    void paint(const TerminalScreen::Cell &cell, const CellStyle &style, const QPointF &origin,
               int span);
    // Draws what is held back: the glyph runs, and the box drawing (before anything else is
    // drawn over its cells, so that it lands in the order of the cells).
    void flush();
    void flushStretched();

private:
    void flushGlyphs();
    void paintShaped(const TerminalScreen::Cell &cell, const CellStyle &style,
                     const QPointF &origin, int span);
    QList<QGlyphRun> shapeCombined(const QString &text, int font, int span) const;
    QList<QGlyphRun> shapeAlone(const QString &text, int font) const;
    void paintStretched(const QRawFont &raw, const QVector<quint32> &glyphs,
                        const QVector<QPointF> &origins, const BlockExtent &block, QRgb colour);

    QPainter &painter;
    const TerminalMarks &marks; // of the cells painted
    const QRawFont (&rawFonts)[4];
    const QFont (&fonts)[4];
    const BlockExtent (&blocks)[4];
    ShapedCells &shaped;
    const int cellWidth;
    const int cellHeight;
    const int ascent;
    const qreal advance;
    int font = -1;
    QRgb pen = 0;
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    int stretchedFont = -1;
    QRgb stretchedPen = 0;
    qreal stretchedAdvance = 0;
    QVector<quint32> stretchedGlyphs;
    QVector<QPointF> stretchedOrigins;
};

// Underline, in the shape the program chose, and strike over a cell whose baseline is at
// baseline.
void paintDecorations(QPainter &painter, const CellStyle &style, const QRect &box, int baseline);
