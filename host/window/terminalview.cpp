#include "terminalview.h"

#include "cellstyle.h"
#include "glyphpainter.h"
#include "terminalinput.h"
#include "terminal/terminalscreen.h"

#include <QBackingStore>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// About 60 frames a second while output streams in.
constexpr int FrameInterval = 16;

constexpr int EdgeScrollMilliseconds = 50;
// How long after a paint the window system is waited for, once it has taken the pixels.
constexpr int SettleMilliseconds = 1;

// xterm's blink cycle (its blinkOn and blinkOff), which its blinking text follows.
constexpr int BlinkShownMilliseconds = 600;
constexpr int BlinkHiddenMilliseconds = 300;
constexpr int EdgeScrollMostLines = 10;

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

} // namespace

TerminalView::TerminalView(TerminalScreen *screen, TerminalInput *input, QWidget *parent)
    : QAbstractScrollArea(parent),
      screen(screen),
      input(input),
      firstGrid(screen->columns(), screen->rows())
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    edgeTimer.setInterval(EdgeScrollMilliseconds);
    connect(&edgeTimer, &QTimer::timeout, this, &TerminalView::scrollAtEdge);
    blinkTimer.setSingleShot(true);
    connect(&blinkTimer, &QTimer::timeout, this, &TerminalView::blink);
    updateMetrics();

    settleTimer.setSingleShot(true);
    settleTimer.setInterval(SettleMilliseconds);
    connect(&settleTimer, &QTimer::timeout, this, &TerminalView::settlePainted);
    frameTimer.setSingleShot(true);
    connect(&frameTimer, &QTimer::timeout, this, &TerminalView::frame);
    sinceFrame.start();
    connect(screen, &TerminalScreen::changed, this, &TerminalView::scheduleFrame);
    connect(screen, &TerminalScreen::selectionChanged, viewport(),
            [this] { viewport()->update(); });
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
        blocks[i] = blockExtent(rawFonts[i]);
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
    // The screen's size when the view was made, before the view first fitted the screen to
    // itself: the window's first size comes from it.
    return QSize(firstGrid.width() * cell.width() + 2 * Margin + frame
                     + verticalScrollBar()->sizeHint().width(),
                 firstGrid.height() * cell.height() + 2 * Margin + frame);
}

void TerminalView::scheduleFrame()
{
    if (frameTimer.isActive())
        return;
    frameTimer.start(int(qMax<qint64>(0, FrameInterval - sinceFrame.elapsed())));
}

void TerminalView::showOutputNow()
{
    if (frameTimer.isActive() && sinceFrame.elapsed() >= FrameInterval) {
        frameTimer.stop();
        frame();
    }
}

// Painted at once rather than on the next turn of the event loop: a frame comes at most once
// an interval anyway.
void TerminalView::frame()
{
    sinceFrame.restart();
    syncScrollBar();
    // The page is read once for the frame: the paint, right away, shows the same.
    frameShows = std::make_unique<PaintedPage>(shownPage());
    const QRegion changed = changedSincePaint(*frameShows);
    if (!changed.isEmpty()) {
        // A whole page goes the toolkit's way, which also follows a resize of the window.
        if (changed == QRegion(viewport()->rect()) || !paintAtOnce(changed))
            viewport()->repaint(changed);
        settleTimer.start();
    }
    frameShows.reset();
}

// The window's backing store when a paint may begin on it past the toolkit: only while the
// platform says the window is exposed, and the store has the window's size and a paint device
// (before the first expose Qt 5's store has none, and ending a paint then crashes). Null
// otherwise, and the toolkit's repaint, which keeps what it cannot paint for the next expose,
// does it all.
QBackingStore *TerminalView::readyBackingStore() const
{
    QWidget *top = window();
    QWindow *handle = top->windowHandle();
    QBackingStore *store = top->backingStore();
    // A translucent window's backing store clears what a paint begins on.
    if (!handle || !handle->isExposed() || !store || store->size() != handle->size()
        || !store->paintDevice() || top->testAttribute(Qt::WA_TranslucentBackground))
        return nullptr;
    return store;
}

// The window system may still be reading the pixels a paint handed it through shared memory,
// and before the next paint of them the backing store waits for it, a round trip. Waiting
// now, while the program is quiet, takes that wait off the way of the next echo.
void TerminalView::settlePainted()
{
    QBackingStore *store = readyBackingStore();
    if (!store)
        return;
    const QRect area(viewport()->mapTo(window(), QPoint()), viewport()->size());
    store->beginPaint(area);
    store->endPaint();
}

// Straight into the window's backing store and on to the window system, past the toolkit's
// walk over the widget tree, which costs more than the few cells of an echo: the view is
// opaque and nothing of ours lies over it. False when the window cannot be painted so.
bool TerminalView::paintAtOnce(const QRegion &area)
{
    QBackingStore *store = readyBackingStore();
    if (!store || !viewport()->isVisible() || !viewport()->children().isEmpty())
        return false;
    QWidget *top = window();
    const QPoint at = viewport()->mapTo(top, QPoint());
    const QRegion onWindow = area.translated(at);
    store->beginPaint(onWindow);
    {
        QPainter painter(store->paintDevice());
        painter.setClipRegion(onWindow);
        painter.translate(at);
        paintArea(painter, area, true);
    }
    store->endPaint();
    store->flush(onWindow, top->windowHandle());
    return true;
}

// Everything a paint reads from the screen, line by line.
PaintedPage TerminalView::shownPage() const
{
    PaintedPage page;
    page.offset = offset;
    page.columns = screen->columns();
    page.reverseVideo = screen->reverseVideo();
    page.cursorShape = int(screen->cursorShape());
    page.focused = hasFocus() && input->isEnabled();
    page.blinkHidden = blinkHidden;
    for (int i = 0; i < 256; ++i) {
        TerminalScreen::Colour indexed;
        indexed.kind = TerminalScreen::Colour::Indexed;
        indexed.red = quint8(i);
        page.colours[size_t(i)] = screen->rgb(indexed, true);
    }
    page.colours[256] = screen->defaultForeground();
    page.colours[257] = screen->defaultBackground();
    const int columns = screen->columns();
    page.lines.resize(size_t(screen->rows()));
    for (int row = 0; row < screen->rows(); ++row) {
        const int line = row - offset;
        int count = 0;
        const TerminalScreen::Cell *cells = screen->lineCells(line, &count);
        PaintedLine &shown = page.lines[size_t(row)];
        shown.cells.assign(cells, cells + qBound(0, count, columns));
        shown.selected = screen->selection().columnsOn(screen->linesScrolledOff() + line, columns);
        shown.cursorColumn = line == screen->cursor().y() && screen->cursorVisible()
                                 ? screen->cursor().x()
                                 : -1;
    }
    return page;
}

// Where a change to a row's columns [first, second) shows, with room either side for ink that
// leaves its cell: italics and wide glyphs lean over, an underscore reaches the next line.
QRect TerminalView::changeBand(int row, const QPair<int, int> &columns, int roomLines) const
{
    const int rows = screen->rows();
    const int top = row - roomLines <= 0 ? 0 : Margin + (row - roomLines) * cell.height();
    const int bottom = row + roomLines + 1 >= rows
                           ? viewport()->height()
                           : Margin + (row + roomLines + 1) * cell.height();
    const int left = columns.first - InkRoomColumns <= 0
                         ? 0
                         : Margin + (columns.first - InkRoomColumns) * cell.width();
    const int right = columns.second + InkRoomColumns >= screen->columns()
                          ? viewport()->width()
                          : Margin + (columns.second + InkRoomColumns) * cell.width();
    return QRect(left, top, right - left, bottom - top);
}

// What the paint of region showed: the lines whose changes it covered are the screen's now, the
// others are what they were.
void TerminalView::keepPainted(const QRegion &region)
{
    // A frame paints at least every change it found against the last paint, so the window
    // shows the whole of the page the frame read.
    if (frameShows) {
        painted = std::move(frameShows);
        return;
    }
    PaintedPage now = shownPage();
    if (region.subtracted(QRegion(viewport()->rect())).isEmpty()
        && QRegion(viewport()->rect()).subtracted(region).isEmpty()) {
        painted = std::make_unique<PaintedPage>(std::move(now));
        return;
    }
    if (!painted || !now.sameFrame(*painted)) {
        painted.reset();
        return;
    }
    for (size_t row = 0; row < now.lines.size(); ++row) {
        const QPair<int, int> columns = now.lines[row].columnsChanged(painted->lines[row]);
        if (columns.first == columns.second)
            continue;
        if (QRegion(changeBand(int(row), columns, 0)).subtracted(region).isEmpty())
            painted->lines[row] = std::move(now.lines[row]);
    }
}

// What differs from the last paint, with room for ink that leaves its cell; the whole viewport
// when more than the lines changed.
QRegion TerminalView::changedSincePaint(const PaintedPage &now) const
{
    const QRegion whole(viewport()->rect());
    if (!painted)
        return whole;
    if (!now.sameFrame(*painted))
        return whole;
    QRegion changed;
    for (size_t row = 0; row < now.lines.size(); ++row) {
        const QPair<int, int> columns = now.lines[row].columnsChanged(painted->lines[row]);
        if (columns.first != columns.second)
            changed += changeBand(int(row), columns, 1);
    }
    return changed;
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

TerminalHit TerminalView::hitAt(const QPoint &position) const
{
    const int x = position.x() - Margin;
    const int y = position.y() - Margin;
    // Floor division, so a point left of or above the first cell does not land in it.
    const int column = x < 0 ? 0 : x / cell.width();
    const int row = y < 0 ? 0 : y / cell.height();
    TerminalHit hit;
    hit.cell = QPoint(qBound(0, column, screen->columns() - 1), qBound(0, row, screen->rows() - 1));
    hit.line = screen->linesScrolledOff() + hit.cell.y() - offset;
    // From the middle of a cell on, and right of the grid, the nearest boundary is on the right.
    const bool right = x >= 0
                       && (column >= screen->columns()
                           || x - column * cell.width() >= (cell.width() + 1) / 2);
    hit.side = right ? TerminalHit::Side::Right : TerminalHit::Side::Left;
    return hit;
}

QRect TerminalView::cellRect(const QPoint &at) const
{
    const int row = at.y() + offset;
    if (row < 0 || row >= screen->rows())
        return QRect();
    return QRect(Margin + at.x() * cell.width(), Margin + row * cell.height(), cell.width(),
                 cell.height());
}

void TerminalView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // A grab paints elsewhere, and leaves the window as it was.
    QBackingStore *store = window()->backingStore();
    paintArea(painter, event->region(),
              store && painter.paintEngine()->paintDevice() == store->paintDevice());
}

// Paints area of the viewport; onWindow: what is painted is what the window shows.
void TerminalView::paintArea(QPainter &painter, const QRegion &area, bool onWindow)
{
    painter.fillRect(viewport()->rect(), QColor::fromRgb(pageBackground(*screen)));
    // Only the lines whose ink may reach the region painted, two of room either side.
    const QRect region = area.boundingRect();
    const int first = qMax(0, (region.top() - Margin) / cell.height() - 2);
    const int last = qMin(screen->rows() - 1, (region.bottom() - Margin) / cell.height() + 2);
    // And only the cells whose ink may reach it.
    const QPair<int, int> columns(
        qMax(0, (region.left() - Margin) / cell.width() - InkRoomColumns),
        qMin(screen->columns(), (region.right() - Margin) / cell.width() + 1 + InkRoomColumns));
    // Every fill before any text: ink may leave its cell (an underscore ends on the font's
    // descent, and on a scaled screen the edge between lines falls inside a device pixel), and
    // the next line's fill would hide it.
    for (int row = first; row <= last; ++row)
        paintFills(painter, row, row - offset, columns);
    const bool blinkWasShown = blinkShown;
    blinkShown = false;
    for (int row = first; row <= last; ++row)
        paintText(painter, row, row - offset, columns);
    // A paint of some lines cannot tell that none of the others blinks.
    if (region != viewport()->rect())
        blinkShown = blinkShown || blinkWasShown;
    if (onWindow)
        keepPainted(area);
    if (!blinkShown) {
        blinkTimer.stop();
        blinkHidden = false;
    } else if (!blinkTimer.isActive()) {
        blinkTimer.start(blinkHidden ? BlinkHiddenMilliseconds : BlinkShownMilliseconds);
    }
}

void TerminalView::blink()
{
    blinkHidden = !blinkHidden;
    viewport()->update();
}

// Calls paint(cell, style, box, span) for the cells of a line that are painted, of the columns
// [first, second): up to the last one with text, the selection or the cursor, leaving out the
// right halves of wide characters.
template <typename Paint>
void TerminalView::forEachCell(int row, int line, const QPair<int, int> &columnRange,
                               Paint paint) const
{
    int count = 0;
    const TerminalScreen::Cell *cells = screen->lineCells(line, &count);
    const int columns = screen->columns();
    const QPair<int, int> range =
        screen->selection().columnsOn(screen->linesScrolledOff() + line, columns);
    const int cursorColumn = line == screen->cursor().y() && screen->cursorVisible()
                                 ? screen->cursor().x()
                                 : -1;
    const int paintTo = qMax(qMax(qMin(count, columns), qMin(range.second, columns)),
                             cursorColumn + 1);
    CellPlace place;
    place.focused = hasFocus() && input->isEnabled();
    place.blinkHidden = blinkHidden;
    static const TerminalScreen::Cell empty;
    for (int column = qMax(0, columnRange.first); column < qMin(paintTo, columnRange.second);
         ++column) {
        const TerminalScreen::Cell &c = column < count ? cells[column] : empty;
        if (c.ch == TerminalScreen::WideTail)
            continue;
        place.selected = column >= range.first && column < range.second;
        place.cursor = column == cursorColumn;
        const int span = c.wide && column + 1 < columns ? 2 : 1;
        const QRect box(Margin + column * cell.width(), Margin + row * cell.height(),
                        span * cell.width(), cell.height());
        paint(c, cellStyle(*screen, c, place), box, span);
    }
}

void TerminalView::paintFills(QPainter &painter, int row, int line,
                              const QPair<int, int> &columns) const
{
    const QRgb page = pageBackground(*screen);
    forEachCell(row, line, columns, [&](const TerminalScreen::Cell &, const CellStyle &style,
                               const QRect &box, int) {
        if (style.background != page)
            painter.fillRect(box, QColor::fromRgb(style.background));
    });
}

void TerminalView::paintText(QPainter &painter, int row, int line,
                             const QPair<int, int> &columns) const
{
    GlyphPainter text(painter, screen->grid().marks(), rawFonts, fonts, blocks, cell, ascent,
                      advance);
    forEachCell(row, line, columns, [&](const TerminalScreen::Cell &c, const CellStyle &style,
                               const QRect &box, int span) {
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
            blinkShown = true;
        // A space or concealed text has no ink of its own, but its underline and strike show,
        // as in xterm.
        if ((c.ch != U' ' || c.combining != 0) && !style.concealed)
            text.paint(c, style, QPointF(box.left(), box.top() + ascent), span);
        paintDecorations(painter, style, box, box.top() + ascent);
    });
    text.flush();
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
        const QKeySequence pressed(int(held & ~Qt::KeypadModifier) | key->key());
        if (((held & Qt::ControlModifier) && (held & Qt::ShiftModifier))
            || windowKeys.contains(pressed))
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
    input->mousePress(event, hitAt(eventPosition(event)));
}

// A double click is a press the plugin is asked about as such (the event's type tells it).
void TerminalView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void TerminalView::mouseMoveEvent(QMouseEvent *event)
{
    dragPosition = eventPosition(event);
    input->mouseMove(event, hitAt(dragPosition));
    const bool pastEdge = dragPosition.y() < 0 || dragPosition.y() >= viewport()->height();
    if (pastEdge && input->draggingForHost()) {
        if (!edgeTimer.isActive())
            edgeTimer.start();
    } else {
        edgeTimer.stop();
    }
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event)
{
    edgeTimer.stop();
    input->mouseRelease(event, hitAt(eventPosition(event)));
}

// A line a step, more the farther past the edge the pointer is.
void TerminalView::scrollAtEdge()
{
    if (!input->draggingForHost()) {
        edgeTimer.stop();
        return;
    }
    const bool above = dragPosition.y() < 0;
    const int past = above ? -dragPosition.y() : dragPosition.y() - viewport()->height() + 1;
    const int lines = qBound(1, past / qMax(1, cell.height()) + 1, EdgeScrollMostLines);
    scrollBy(above ? lines : -lines);
    input->dragTo(hitAt(dragPosition));
}

void TerminalView::wheelEvent(QWheelEvent *event)
{
    input->wheel(event, hitAt(event->position().toPoint()));
}

void TerminalView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    input->focusChanged(true);
    viewport()->update();
}

void TerminalView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    input->focusChanged(false);
    viewport()->update();
}
