#include "terminalview.h"

#include "terminalinput.h"
#include "terminalscreen.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVector>

#include <cmath>

namespace {

// About 60 frames a second while output streams in.
constexpr int FrameInterval = 16;

QPoint eventPosition(const QMouseEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->pos();
#endif
}

// What the page shows where no cell has a background of its own; reverse video (DECSCNM)
// swaps the defaults.
QRgb pageBackground(const TerminalScreen &screen)
{
    return screen.reverseVideo() ? screen.defaultForeground() : screen.defaultBackground();
}

int fontIndex(quint8 attributes)
{
    return ((attributes & TerminalScreen::Bold) ? 1 : 0)
           + ((attributes & TerminalScreen::Italic) ? 2 : 0);
}

} // namespace

TerminalView::TerminalView(TerminalScreen *screen, TerminalInput *input, QWidget *parent)
    : QAbstractScrollArea(parent), screen(screen), input(input)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    updateMetrics();

    frameTimer.setSingleShot(true);
    connect(&frameTimer, &QTimer::timeout, this, &TerminalView::frame);
    sinceFrame.start();
    connect(screen, &TerminalScreen::changed, this, &TerminalView::scheduleFrame);
    connect(input, &TerminalInput::typed, this, &TerminalView::scrollToBottom);
    connect(input, &TerminalInput::hostScroll, this, &TerminalView::scrollBy);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (syncing)
            return;
        offset = qBound(0, this->screen->scrollbackLines() - value,
                        this->screen->scrollbackLines());
        viewport()->update();
    });
}

void TerminalView::updateMetrics()
{
    const QFontMetricsF metrics(font());
    advance = qMax<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    cell = QSize(int(std::ceil(advance)), qMax(1, int(std::ceil(metrics.lineSpacing()))));
    ascent = int(std::lround(metrics.ascent()));
    for (int i = 0; i < 4; ++i) {
        QFont variant = font();
        variant.setBold(i & 1);
        variant.setItalic(i & 2);
        fonts[i] = variant;
        rawFonts[i] = QRawFont::fromFont(variant);
    }
    fitGrid();
    updateGeometry();
}

void TerminalView::fitGrid()
{
    const QSize area = viewport()->size();
    const int columns = qMax(2, (area.width() - 2 * Margin) / cell.width());
    const int rows = qMax(1, (area.height() - 2 * Margin) / cell.height());
    if (rows == screen->rows() && columns == screen->columns())
        return;
    screen->resize(rows, columns);
    syncScrollBar();
    emit gridResized(rows, columns);
}

QSize TerminalView::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return QSize(80 * cell.width() + 2 * Margin + frame + verticalScrollBar()->sizeHint().width(),
                 24 * cell.height() + 2 * Margin + frame);
}

void TerminalView::scheduleFrame()
{
    if (frameTimer.isActive())
        return;
    frameTimer.start(int(qMax<qint64>(0, FrameInterval - sinceFrame.elapsed())));
}

void TerminalView::frame()
{
    sinceFrame.restart();
    // Text the program rewrote is no longer what was selected.
    qint64 from = 0;
    qint64 to = 0;
    if (screen->takeDamage(&from, &to) && !selected.isEmpty()) {
        const qint64 first = qMin(selected.anchor().line, selected.extent().line);
        const qint64 last = qMax(selected.anchor().line, selected.extent().line);
        if (first <= to && last >= from)
            selected = TerminalSelection();
    }
    syncScrollBar();
    viewport()->update();
}

// While scrolled back the view keeps showing the same lines as new ones arrive.
void TerminalView::syncScrollBar()
{
    const qint64 pushed = screen->linesScrolledOff();
    if (offset > 0)
        offset = int(qMin<qint64>(offset + (pushed - seenPushed), screen->scrollbackLines()));
    offset = qMin(offset, screen->scrollbackLines());
    seenPushed = pushed;
    syncing = true;
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, screen->scrollbackLines());
    bar->setPageStep(screen->rows());
    bar->setSingleStep(1);
    bar->setValue(screen->scrollbackLines() - offset);
    syncing = false;
}

void TerminalView::scrollBy(int lines)
{
    syncScrollBar();
    offset = qBound(0, offset + lines, screen->scrollbackLines());
    syncScrollBar();
    viewport()->update();
}

void TerminalView::scrollToBottom()
{
    if (offset == 0)
        return;
    offset = 0;
    syncScrollBar();
    viewport()->update();
}

void TerminalView::setSelection(const TerminalSelection &selection)
{
    // What the program wrote before is what is being selected.
    qint64 from = 0;
    qint64 to = 0;
    screen->takeDamage(&from, &to);
    selected = selection;
    viewport()->update();
}

qint64 TerminalView::absoluteLine(int line) const
{
    return screen->linesScrolledOff() + line;
}

QPoint TerminalView::screenCell(const QPoint &position) const
{
    const int x = position.x() - Margin;
    const int y = position.y() - Margin;
    // Floor division, so a point left of or above the first cell does not land in it.
    const int column = x < 0 ? 0 : x / cell.width();
    const int row = y < 0 ? 0 : y / cell.height();
    return QPoint(qBound(0, column, screen->columns() - 1), qBound(0, row, screen->rows() - 1));
}

QPoint TerminalView::cellAt(const QPoint &position) const
{
    const QPoint at = screenCell(position);
    return QPoint(at.x(), at.y() - offset);
}

QPoint TerminalView::boundaryAt(const QPoint &position) const
{
    const int x = position.x() - Margin;
    const int column = x < 0 ? 0 : (x + cell.width() / 2) / cell.width();
    return QPoint(qBound(0, column, screen->columns()), cellAt(position).y());
}

QRect TerminalView::cellRect(const QPoint &at) const
{
    const int row = at.y() + offset;
    if (row < 0 || row >= screen->rows())
        return QRect();
    return QRect(Margin + at.x() * cell.width(), Margin + row * cell.height(), cell.width(),
                 cell.height());
}

void TerminalView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), QColor::fromRgb(pageBackground(*screen)));
    for (int row = 0; row < screen->rows(); ++row)
        paintLine(painter, row, row - offset);
}

void TerminalView::paintLine(QPainter &painter, int row, int line)
{
    int count = 0;
    const TerminalScreen::Cell *cells = screen->lineCells(line, &count);
    const int columns = screen->columns();
    const QPair<int, int> range = selected.columnsOn(absoluteLine(line), columns);
    // With the focus the cursor is a block; without it, or on selected text, whose colours
    // are swapped already, it is an outline in the colour of the text it is on.
    const bool focused = hasFocus() && input->isEnabled();
    const int cursorColumn = line == screen->cursor().y() && screen->cursorVisible()
                                 ? screen->cursor().x()
                                 : -1;
    const int paintTo = qMax(qMax(qMin(count, columns), qMin(range.second, columns)),
                             cursorColumn + 1);
    const int top = Margin + row * cell.height();
    const int baseline = top + ascent;
    const bool screenReversed = screen->reverseVideo();
    const QRgb defaultBackground = pageBackground(*screen);

    struct Run
    {
        QRgb colour = 0;
        int font = -1;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    Run run;
    const auto flush = [&] {
        if (run.glyphs.isEmpty())
            return;
        QGlyphRun glyphs;
        glyphs.setRawFont(rawFonts[run.font]);
        glyphs.setGlyphIndexes(run.glyphs);
        glyphs.setPositions(run.positions);
        painter.setPen(QColor::fromRgb(run.colour));
        painter.drawGlyphRun(QPointF(0, 0), glyphs);
        run.glyphs.clear();
        run.positions.clear();
    };

    static const TerminalScreen::Cell empty;
    for (int column = 0; column < paintTo; ++column) {
        const TerminalScreen::Cell &c = column < count ? cells[column] : empty;
        if (c.ch == TerminalScreen::WideTail)
            continue;
        QRgb foreground = screen->rgb(c.foreground, true);
        QRgb backgroundRgb = screen->rgb(c.background, false);
        bool reverse = (c.attributes & TerminalScreen::Reverse) != 0;
        reverse ^= screenReversed;
        // A selected cell shows its own colours swapped, so it stays as readable as it was.
        const bool inSelection = column >= range.first && column < range.second;
        reverse ^= inSelection;
        const bool cursorBlock = column == cursorColumn && focused && !inSelection;
        reverse ^= cursorBlock;
        if (reverse)
            std::swap(foreground, backgroundRgb);
        const int span = c.width == 2 && column + 1 < columns ? 2 : 1;
        const int x = Margin + column * cell.width();
        if (backgroundRgb != defaultBackground)
            painter.fillRect(x, top, span * cell.width(), cell.height(), QColor::fromRgb(backgroundRgb));
        if (column == cursorColumn && !cursorBlock) {
            painter.setPen(QColor::fromRgb(foreground));
            painter.drawRect(x, top, span * cell.width() - 1, cell.height() - 1);
        }
        if (c.ch == 0 || c.ch == U' ')
            continue;
        const int font = fontIndex(c.attributes);
        quint32 glyph = 0;
        if (c.combining == 0 && c.ch < 0x10000 && span == 1) {
            const QChar character(ushort(c.ch));
            int glyphCount = 1;
            if (!rawFonts[font].glyphIndexesForChars(&character, 1, &glyph, &glyphCount))
                glyph = 0;
        }
        if (glyph != 0 && c.ch >= 0x2500 && c.ch <= 0x259f) {
            // Box drawing and block elements join their neighbours: stretched to the cell,
            // or the rounding leaves a seam between every two of them.
            flush();
            QPointF own;
            rawFonts[font].advancesForGlyphIndexes(&glyph, &own, 1);
            QGlyphRun stretched;
            stretched.setRawFont(rawFonts[font]);
            stretched.setGlyphIndexes({glyph});
            stretched.setPositions({QPointF(0, baseline)});
            painter.save();
            painter.translate(x, 0);
            painter.scale(cell.width() / (own.x() > 0 ? own.x() : advance), 1);
            painter.setPen(QColor::fromRgb(foreground));
            painter.drawGlyphRun(QPointF(0, 0), stretched);
            painter.restore();
        } else if (glyph != 0) {
            if (run.font != font || run.colour != foreground)
                flush();
            run.font = font;
            run.colour = foreground;
            run.glyphs.append(glyph);
            run.positions.append(QPointF(x, baseline));
        } else {
            // Wide, combined or missing from the font: drawn alone, with font fallback, from
            // its own cell.
            flush();
            painter.setFont(fonts[font]);
            painter.setPen(QColor::fromRgb(foreground));
            painter.drawText(QPointF(x, baseline), TerminalScreen::cellText(c));
        }
        if (c.attributes & (TerminalScreen::Underline | TerminalScreen::Strike)) {
            painter.setPen(QColor::fromRgb(foreground));
            if (c.attributes & TerminalScreen::Underline)
                painter.drawLine(x, baseline + 1, x + span * cell.width() - 1, baseline + 1);
            if (c.attributes & TerminalScreen::Strike)
                painter.drawLine(x, top + cell.height() / 2, x + span * cell.width() - 1,
                                 top + cell.height() / 2);
        }
    }
    flush();
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    fitGrid();
}

void TerminalView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMetrics();
}

// A terminal's keys belong to its program: the window's shortcuts take only Control+Shift
// combinations while the terminal has the focus.
bool TerminalView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers held = key->modifiers();
        if ((held & Qt::ControlModifier) && (held & Qt::ShiftModifier))
            return QAbstractScrollArea::event(event);
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool TerminalView::focusNextPrevChild(bool)
{
    return false;
}

void TerminalView::keyPressEvent(QKeyEvent *event)
{
    input->keyPress(event);
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event)
{
    input->text(event->commitString());
    event->accept();
}

void TerminalView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = eventPosition(event);
    input->mousePress(event, screenCell(at), at);
}

// A double click is a press the plugin is asked about as such (the event's type tells it).
void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = eventPosition(event);
    input->mouseMove(event, screenCell(at), at);
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = eventPosition(event);
    input->mouseRelease(event, screenCell(at), at);
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    const QPoint at = event->position().toPoint();
    input->wheel(event, screenCell(at));
}

void TerminalView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
