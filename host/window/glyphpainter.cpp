#include "glyphpainter.h"

#include "cellstyle.h"
#include "terminal/terminallines.h"

#include <QColor>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRect>
#include <QTextLayout>

#include <cmath>

namespace {

bool joinsNeighbours(char32_t ch)
{
    return ch >= 0x2500 && ch <= 0x259f;
}

// The font's own glyph for a cell of one character without combining ones; 0 for none.
quint32 singleGlyph(const QRawFont &raw, const TerminalScreen::Cell &cell)
{
    if (cell.combining != 0 || cell.ch >= 0x10000)
        return 0;
    const QChar character(ushort(cell.ch));
    quint32 glyph = 0;
    int glyphCount = 1;
    return raw.glyphIndexesForChars(&character, 1, &glyph, &glyphCount) ? glyph : 0;
}

} // namespace

// The outline costs more than the paint of a line: the view keeps this for its fonts.
BlockExtent blockExtent(const QRawFont &raw)
{
    BlockExtent extent{-raw.ascent(), raw.descent()};
    const QChar fullBlock(ushort(0x2588));
    quint32 block = 0;
    int blockCount = 1;
    if (raw.glyphIndexesForChars(&fullBlock, 1, &block, &blockCount) && block != 0) {
        const QRectF covered = raw.pathForGlyph(block).boundingRect();
        if (covered.height() > 0)
            extent = BlockExtent{covered.top(), covered.bottom()};
    }
    return extent;
}

namespace {

// Enough for every cell of a few full pages of distinct text; a program that shows more
// starts the cache afresh rather than growing it.
constexpr qsizetype MaximumShapedCells = 4096;

// The glyph runs of text laid out in font as one line, positions on the line; its ascent in
// ascent, when asked.
QList<QGlyphRun> laidOut(const QString &text, const QFont &font, qreal *ascent = nullptr)
{
    QTextLayout layout(text, font);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (ascent)
        *ascent = line.ascent();
    return layout.glyphRuns();
}

} // namespace

const QList<QGlyphRun> *ShapedCells::find(int font, int span, const QString &text) const
{
    const QHash<QString, QList<QGlyphRun>> &shaped = cells[font][span - 1];
    const auto found = shaped.constFind(text);
    return found == shaped.constEnd() ? nullptr : &found.value();
}

const QList<QGlyphRun> &ShapedCells::insert(int font, int span, const QString &text,
                                            QList<QGlyphRun> runs)
{
    QHash<QString, QList<QGlyphRun>> &shaped = cells[font][span - 1];
    if (shaped.size() >= MaximumShapedCells)
        shaped.clear();
    return shaped.insert(text, std::move(runs)).value();
}

void ShapedCells::clear()
{
    for (auto &font : cells) {
        for (auto &span : font)
            span.clear();
    }
}

GlyphPainter::GlyphPainter(QPainter &painter, const TerminalMarks &marks,
                           const QRawFont (&rawFonts)[4], const QFont (&fonts)[4],
                           const BlockExtent (&blocks)[4], ShapedCells &shaped, QSize cell,
                           int ascent, qreal advance)
    : painter(painter), marks(marks), rawFonts(rawFonts), fonts(fonts), blocks(blocks),
      shaped(shaped), cellWidth(cell.width()), cellHeight(cell.height()), ascent(ascent),
      advance(advance)
{
}

void GlyphPainter::paint(const TerminalScreen::Cell &cell, const CellStyle &style,
                         const QPointF &origin, int span)
{
    const QRawFont &raw = rawFonts[style.font];
    const quint32 glyph = span == 1 ? singleGlyph(raw, cell) : 0;
    if (glyph != 0 && joinsNeighbours(cell.ch)) {
        flushGlyphs();
        QPointF own;
        raw.advancesForGlyphIndexes(&glyph, &own, 1);
        if (style.font != stretchedFont || style.foreground != stretchedPen
            || own.x() != stretchedAdvance)
            flushStretched();
        stretchedFont = style.font;
        stretchedPen = style.foreground;
        stretchedAdvance = own.x();
        stretchedGlyphs.append(glyph);
        stretchedOrigins.append(origin);
    } else if (glyph == 0 && span == 1 && cell.combining == 0 && joinsNeighbours(cell.ch)) {
        // Missing from the font: the fallback font's glyph, stretched alike.
        flush();
        QTextLayout layout(cellText(cell, marks), fonts[style.font]);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (!runs.isEmpty() && runs.first().glyphIndexes().size() == 1) {
            const QRawFont fallback = runs.first().rawFont();
            paintStretched(fallback, {runs.first().glyphIndexes().first()}, {origin},
                           blockExtent(fallback), style.foreground);
        }
    } else if (glyph != 0) {
        flushStretched();
        if (style.font != font || style.foreground != pen)
            flushGlyphs();
        font = style.font;
        pen = style.foreground;
        glyphs.append(glyph);
        positions.append(origin);
    } else {
        flush();
        paintShaped(cell, style, origin, span);
    }
}

void GlyphPainter::flush()
{
    flushGlyphs();
    flushStretched();
}

void GlyphPainter::flushGlyphs()
{
    if (glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(rawFonts[font]);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.setPen(QColor::fromRgb(pen));
    painter.drawGlyphRun(QPointF(0, 0), run);
    glyphs.clear();
    positions.clear();
}

// Marks, wide characters and those missing from the font, shaped once for each text, font
// and span (that is what costs), then drawn from the origin of their cell.
void GlyphPainter::paintShaped(const TerminalScreen::Cell &cell, const CellStyle &style,
                               const QPointF &origin, int span)
{
    const QString text = cellText(cell, marks);
    const QList<QGlyphRun> *runs = shaped.find(style.font, span, text);
    if (!runs) {
        runs = &shaped.insert(style.font, span, text,
                              cell.combining != 0 ? shapeCombined(text, style.font, span)
                                                  : shapeAlone(text, style.font));
    }
    painter.setPen(QColor::fromRgb(style.foreground));
    for (const QGlyphRun &run : *runs)
        painter.drawGlyphRun(origin, run);
}

// Wide or missing from the font: alone, with font fallback, as a line's text from its own
// cell.
QList<QGlyphRun> GlyphPainter::shapeAlone(const QString &text, int font) const
{
    qreal lineAscent = 0;
    QList<QGlyphRun> runs = laidOut(text, fonts[font], &lineAscent);
    for (QGlyphRun &run : runs) {
        QVector<QPointF> positions = run.positions();
        for (QPointF &at : positions)
            at.ry() -= lineAscent;
        run.setPositions(positions);
    }
    return runs;
}

// A base and its marks, shaped together (with font fallback and the font's own mark
// positions, where it has them), then each mark with an advance of its own moved back by
// the whole advances the shaper put before it: a monospaced font may give its marks the
// advance of a character, to be drawn from the base's origin, and the second of them
// would land in the next cell. Marks without an advance stay where the shaper placed them,
// hanging off the base's end or on its anchors. Then every mark whose ink leaves the cell
// is centred over it: a base without anchors (a space) leaves the mark to hang off its end,
// half in the next cell, and a mark taken from a fallback font, which nothing positions
// against the base, would straddle the cell's edge. xterm draws every mark over its cell
// alike.
QList<QGlyphRun> GlyphPainter::shapeCombined(const QString &text, int font, int span) const
{
    QList<QGlyphRun> runs = laidOut(text, fonts[font]);
    // The base is the leftmost glyph with an advance of its own, wherever its run comes: the
    // runs of a fallback font's marks may come before it.
    int baseRun = -1;
    int baseIndex = -1;
    QPointF base;
    qreal baseWidth = 0;
    for (int r = 0; r < runs.size(); ++r) {
        const QVector<QPointF> positions = runs[r].positions();
        const QVector<QPointF> own =
            runs[r].rawFont().advancesForGlyphIndexes(runs[r].glyphIndexes());
        for (int i = 0; i < positions.size(); ++i) {
            const bool advances = own.value(i).x() > 0;
            if (baseRun < 0 || (advances && (baseWidth <= 0 || positions[i].x() < base.x()))) {
                baseRun = r;
                baseIndex = i;
                base = positions[i];
                baseWidth = own.value(i).x();
            }
        }
    }
    if (baseRun < 0)
        return {};
    const qreal step = baseWidth > 0 ? baseWidth : advance;
    const qreal left = 0;
    const qreal right = span * cellWidth;
    for (int r = 0; r < runs.size(); ++r) {
        QGlyphRun &run = runs[r];
        QVector<QPointF> positions = run.positions();
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> own = run.rawFont().advancesForGlyphIndexes(glyphs);
        for (int i = 0; i < positions.size(); ++i) {
            QPointF &at = positions[i];
            const qreal steps = own.value(i).x() > 0 ? std::round((at.x() - base.x()) / step)
                                                     : 0;
            at = QPointF(at.x() - base.x() - steps * step, at.y() - base.y());
            if (r == baseRun && i == baseIndex)
                continue;
            const QRectF ink = run.rawFont().boundingRect(glyphs[i]).translated(at);
            if (ink.width() > 0 && (ink.left() < left || ink.right() > right))
                at.rx() += (left + right) / 2 - ink.center().x();
        }
        run.setPositions(positions);
    }
    return runs;
}

// Box drawing and block elements join their neighbours: stretched to the cell, or the
// rounding leaves a seam between every two of them. Up and down, what the font's full block
// covers is the cell's height: many fonts draw the block and the lines over their ascent and
// descent only, short of the line spacing, and leave a gap between every two lines.
void GlyphPainter::flushStretched()
{
    if (stretchedGlyphs.isEmpty())
        return;
    paintStretched(rawFonts[stretchedFont], stretchedGlyphs, stretchedOrigins,
                   blocks[stretchedFont], stretchedPen);
    stretchedGlyphs.clear();
    stretchedOrigins.clear();
}

// Glyphs of one advance, in cells of one line, are stretched in one run: from the first
// cell's origin, the others' origins are whole pixels away, and the run's scale maps each to
// the device exactly where a run of its own would start.
void GlyphPainter::paintStretched(const QRawFont &raw, const QVector<quint32> &glyphs,
                                  const QVector<QPointF> &origins, const BlockExtent &block,
                                  QRgb colour)
{
    QPointF own;
    raw.advancesForGlyphIndexes(glyphs.constData(), &own, 1);
    const qreal scaleX = cellWidth / (own.x() > 0 ? own.x() : advance);
    const QPointF first = origins.first();
    QVector<QPointF> positions;
    positions.reserve(origins.size());
    for (const QPointF &origin : origins)
        positions.append(QPointF((origin.x() - first.x()) / scaleX, -block.top));
    QGlyphRun stretched;
    stretched.setRawFont(raw);
    stretched.setGlyphIndexes(glyphs);
    stretched.setPositions(positions);
    painter.save();
    painter.translate(first.x(), first.y() - ascent);
    painter.scale(scaleX, cellHeight / (block.bottom - block.top));
    painter.setPen(QColor::fromRgb(colour));
    painter.drawGlyphRun(QPointF(0, 0), stretched);
    painter.restore();
}

namespace {

// The shapes beyond a plain line follow the view's x, not the cell's, so that the cells of a
// word join into one wave or one row of dots.
void paintUnderline(QPainter &painter, int shape, const QRect &box, int baseline)
{
    using Cell = TerminalScreen::Cell;
    const int y = qMin(baseline + 1, box.bottom());
    const int left = box.left();
    const int right = box.right();
    // The double line and the wave take three rows, below the baseline where the cell has room.
    const int low = qMin(y + 2, box.bottom());
    const int high = qMax(box.top(), low - 2);
    switch (shape) {
    case Cell::Double:
        painter.drawLine(left, high, right, high);
        painter.drawLine(left, low, right, low);
        break;
    case Cell::Curly: {
        // A wave with a period of four pixels.
        static constexpr int rise[4] = {0, 1, 2, 1};
        QPolygon wave;
        for (int x = left; x <= right; ++x)
            wave << QPoint(x, qMin(high + rise[x & 3], low));
        painter.drawPolyline(wave);
        break;
    }
    case Cell::Dotted:
        for (int x = left; x <= right; ++x) {
            if ((x & 1) == 0)
                painter.drawPoint(x, y);
        }
        break;
    case Cell::Dashed:
        // Dashes of four pixels with gaps of two.
        for (int x = left; x <= right; ++x) {
            if (x % 6 < 4)
                painter.drawPoint(x, y);
        }
        break;
    default:
        painter.drawLine(left, y, right, y);
        break;
    }
}

} // namespace

void paintDecorations(QPainter &painter, const CellStyle &style, const QRect &box, int baseline)
{
    if (!style.underline && !style.strike)
        return;
    painter.setPen(QColor::fromRgb(style.foreground));
    if (style.underline)
        paintUnderline(painter, style.underlineShape, box, baseline);
    if (style.strike) {
        const int middle = box.top() + box.height() / 2;
        painter.drawLine(box.left(), middle, box.right(), middle);
    }
}
