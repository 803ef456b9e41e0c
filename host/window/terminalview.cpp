#include "terminalview.h"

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

#include <utility>

namespace {

constexpr int EdgeScrollMilliseconds = 50;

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

} // namespace

TerminalView::TerminalView(TerminalScreen *screen, TerminalInput *input, QWidget *parent)
    : QAbstractScrollArea(parent),
      screen(screen),
      input(input),
      firstGrid(screen->columns(), screen->rows()),
      cellPainter(*screen, Margin),
      pacer(
          viewport(), Margin,
          [this] {
              syncScrollBar();
              return shownPage();
          })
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

    connect(screen, &TerminalScreen::changed, &pacer, &FramePacer::schedule);
    connect(screen, &TerminalScreen::columnsSwitched, this, &TerminalView::followColumns);
    // A frame, not a paint of the whole view: only the lines whose selection changed repaint.
    connect(screen, &TerminalScreen::selectionChanged, &pacer, &FramePacer::schedule);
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
    cellPainter.setFont(font());
    cell = cellPainter.cellSize();
    pacer.setCellSize(cell);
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

// DECCOLM changed the grid's width: the program is told at once, and the window takes the
// width that shows it. A maximized or full-screen window keeps its size and clips the grid,
// until its next resize fits the grid to it again.
void TerminalView::followColumns(int columns)
{
    emit gridResized(screen->rows(), columns);
    QWidget *top = window();
    if (top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    top->resize(top->width() + columns * cell.width() + 2 * Margin - viewport()->width(),
                top->height());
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

void TerminalView::showOutputNow()
{
    pacer.showNow();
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
    page.cursorColour = screen->cursorColourSet() ? screen->cursorColour() : 0;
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
        if (found)
            shown.found = TerminalSearch::columnsOn(*found, screen->linesScrolledOff() + line,
                                                    columns);
        shown.cursorColumn = line == screen->cursor().y() && screen->cursorVisible()
                                 ? screen->cursor().x()
                                 : -1;
    }
    return page;
}

// While scrolled back the view keeps showing the same lines as new ones arrive.
void TerminalView::syncScrollBar()
{
    const qint64 pushed = screen->linesScrolledOff();
    // A re-wrap to a wider screen takes rows out of the scrollback: fewer may be left above.
    if (offset > 0)
        offset = int(qBound(qint64(0), offset + (pushed - seenPushed),
                            qint64(screen->scrollbackLines())));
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

void TerminalView::setFound(const std::vector<TerminalSearch::Match> *matches)
{
    found = matches;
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
    // A frame's paint shows the page the frame read; any other reads it now.
    PaintedPage ownPage;
    const PaintedPage *page = pacer.framePage();
    if (!page) {
        ownPage = shownPage();
        page = &ownPage;
    }
    painter.fillRect(viewport()->rect(), QColor::fromRgb(pageBackground(*page)));
    // Only the lines whose ink may reach the region painted, two of room either side.
    const QRect region = area.boundingRect();
    const int first = qMax(0, (region.top() - Margin) / cell.height() - 2);
    const int last =
        qMin(int(page->lines.size()) - 1, (region.bottom() - Margin) / cell.height() + 2);
    // And only the cells whose ink may reach it.
    const QPair<int, int> columns(
        qMax(0, (region.left() - Margin) / cell.width() - InkRoomColumns),
        qMin(page->columns, (region.right() - Margin) / cell.width() + 1 + InkRoomColumns));
    // Every fill before any text: ink may leave its cell (an underscore ends on the font's
    // descent, and on a scaled screen the edge between lines falls inside a device pixel), and
    // the next line's fill would hide it.
    for (int row = first; row <= last; ++row)
        cellPainter.paintFills(painter, *page, row, columns);
    const bool blinkWasShown = blinkShown;
    blinkShown = false;
    for (int row = first; row <= last; ++row)
        blinkShown = cellPainter.paintText(painter, *page, row, columns) || blinkShown;
    // A paint of some lines cannot tell that none of the others blinks.
    if (region != viewport()->rect())
        blinkShown = blinkShown || blinkWasShown;
    paintHoveredLink(painter, *page, first, last);
    if (onWindow)
        pacer.keepPainted(area, std::move(ownPage));
    if (!blinkShown) {
        blinkTimer.stop();
        blinkHidden = false;
    } else if (!blinkTimer.isActive()) {
        blinkTimer.start(blinkHidden ? BlinkHiddenMilliseconds : BlinkShownMilliseconds);
    }
}

void TerminalView::setHoveredLink(const TerminalSelection &cells)
{
    if (cells.anchor() == hovered.anchor() && cells.extent() == hovered.extent()
        && cells.mode() == hovered.mode())
        return;
    hovered = cells;
    viewport()->update();
}

// A line under the link's cells, on the lines of the page, in its default foreground.
void TerminalView::paintHoveredLink(QPainter &painter, const PaintedPage &page, int first,
                                    int last)
{
    if (hovered.isEmpty())
        return;
    const qint64 top = screen->linesScrolledOff() - page.offset;
    painter.setPen(QColor::fromRgb(page.reverseVideo ? page.colours[257] : page.colours[256]));
    for (int row = first; row <= last; ++row) {
        const QPair<int, int> columns = hovered.columnsOn(top + row, page.columns);
        if (columns.first >= columns.second)
            continue;
        const int y = Margin + (row + 1) * cell.height() - 1;
        painter.drawLine(Margin + columns.first * cell.width(), y,
                         Margin + columns.second * cell.width() - 1, y);
    }
}

void TerminalView::blink()
{
    blinkHidden = !blinkHidden;
    viewport()->update();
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

// What a click or a drag changed is shown before the event returns, not on a timer's turn.
void TerminalView::mousePressEvent(QMouseEvent *event)
{
    input->mousePress(event, hitAt(eventPosition(event)));
    pacer.showNow();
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
    pacer.showNow();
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
    pacer.showNow();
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
