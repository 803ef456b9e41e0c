#include "cellpainter.h"

#include "cellstyle.h"
#include "terminal/terminalscreen.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QRgb pageBackground(const PaintedPage &page)
{
    return page.reverseVideo ? page.colours[256] : page.colours[257];
}

CellPainter::CellPainter(const TerminalScreen &screen, int margin)
    : screen(screen),
      margin(margin)
{
}

void CellPainter::setFont(const QFont &font)
{
    const QFontMetricsF metrics(font);
    advance = qMax<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    cell = QSize(int(std::ceil(advance)), qMax(1, int(std::ceil(metrics.lineSpacing()))));
    ascent = int(std::lround(metrics.ascent()));
    shaped.clear();
    for (int i = 0; i < 4; ++i) {
        QFont variant = font;
        variant.setBold(i & 1);
        variant.setItalic(i & 2);
        fonts[i] = variant;
        rawFonts[i] = QRawFont::fromFont(variant);
        blocks[i] = blockExtent(rawFonts[i]);
    }
}

// Calls paint(cell, style, box, span) for the cells of a row that are painted, of the columns
// [first, second): up to the last one with text, the selection or the cursor, leaving out the
// right halves of wide characters.
template <typename Paint>
void CellPainter::forEachCell(const PaintedPage &page, int row,
                              const QPair<int, int> &columnRange, Paint paint) const
{
    const PaintedLine &line = page.lines[size_t(row)];
    const int count = int(line.cells.size());
    const int columns = page.columns;
    const QPair<int, int> range = line.selected;
    const int cursorColumn = line.cursorColumn;
    const int paintTo = qMax(qMax(qMin(count, columns), qMin(range.second, columns)),
                             cursorColumn + 1);
    CellPlace place;
    place.focused = page.focused;
    place.blinkHidden = page.blinkHidden;
    static const TerminalScreen::Cell empty;
    auto found = line.found.begin();
    for (int column = qMax(0, columnRange.first); column < qMin(paintTo, columnRange.second);
         ++column) {
        const TerminalScreen::Cell &c = column < count ? line.cells[size_t(column)] : empty;
        if (c.ch == TerminalScreen::WideTail)
            continue;
        place.selected = column >= range.first && column < range.second;
        place.cursor = column == cursorColumn;
        while (found != line.found.end() && found->second <= column)
            ++found;
        place.found = found != line.found.end() && found->first <= column;
        const int span = c.wide && column + 1 < columns ? 2 : 1;
        const QRect box(margin + column * cell.width(), margin + row * cell.height(),
                        span * cell.width(), cell.height());
        paint(c, cellStyle(screen, c, place), box, span);
    }
}

void CellPainter::paintFills(QPainter &painter, const PaintedPage &page, int row,
                             const QPair<int, int> &columns) const
{
    const QRgb background = pageBackground(page);
    // Neighbours of one colour are filled as one rectangle: a fill costs far more to set up
    // than to cover a cell.
    QRect run;
    QRgb runColour = background;
    const auto fillRun = [&] {
        if (!run.isEmpty() && runColour != background)
            painter.fillRect(run, QColor::fromRgb(runColour));
    };
    forEachCell(page, row, columns, [&](const TerminalScreen::Cell &, const CellStyle &style,
                                        const QRect &box, int) {
        if (!run.isEmpty() && style.background == runColour
            && box.left() == run.left() + run.width()) {
            run.setWidth(run.width() + box.width());
            return;
        }
        fillRun();
        run = box;
        runColour = style.background;
    });
    fillRun();
}

bool CellPainter::paintText(QPainter &painter, const PaintedPage &page, int row,
                            const QPair<int, int> &columns) const
{
    bool blinking = false;
    GlyphPainter text(painter, screen.grid().marks(), rawFonts, fonts, blocks, shaped, cell,
                      ascent, advance);
    forEachCell(page, row, columns, [&](const TerminalScreen::Cell &c, const CellStyle &style,
                                        const QRect &box, int span) {
        // Box drawing held back is drawn before the cursor and decorations, as if each cell
        // were drawn in turn.
        if (style.cursorOutline || style.cursorUnderline || style.cursorBar)
            text.flushStretched();
        if (style.cursorOutline) {
            painter.setPen(QColor::fromRgb(style.foreground));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
        // The shapes a program may choose (DECSCUSR), in the colour of the text.
        const int thickness = qMax(2, cell.height() / 8);
        if (style.cursorUnderline)
            painter.fillRect(box.left(), box.bottom() + 1 - thickness, box.width(), thickness,
                             QColor::fromRgb(style.foreground));
        if (style.cursorBar)
            painter.fillRect(box.left(), box.top(), thickness, box.height(),
                             QColor::fromRgb(style.foreground));
        if (c.ch == 0)
            return;
        if (c.attributes & TerminalScreen::Blink)
            blinking = true;
        // A space or concealed text has no ink of its own, but its underline and strike show,
        // as in xterm.
        if ((c.ch != U' ' || c.combining != 0) && !style.concealed)
            text.paint(c, style, QPointF(box.left(), box.top() + ascent), span);
        if (style.underline || style.strike)
            text.flushStretched();
        paintDecorations(painter, style, box, box.top() + ascent);
    });
    text.flush();
    return blinking;
}
