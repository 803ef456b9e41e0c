#include "framepacer.h"

#include <QBackingStore>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// About 60 frames a second while output streams in.
constexpr int FrameInterval = 16;

// How long after a paint the window system is waited for, once it has taken the pixels.
constexpr int SettleMilliseconds = 1;

} // namespace

FramePacer::FramePacer(QWidget *viewport, int margin, std::function<PaintedPage()> readPage)
    : viewport(viewport), margin(margin), readPage(std::move(readPage))
{
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(SettleMilliseconds);
    connect(&settleTimer, &QTimer::timeout, this, &FramePacer::settlePainted);
    frameTimer.setSingleShot(true);
    connect(&frameTimer, &QTimer::timeout, this, &FramePacer::frame);
    sinceFrame.start();
}

FramePacer::~FramePacer() = default;

// Whatever paints the window (a frame, the status bar's labels, an expose), the wait for the
// window system to take the pixels is taken while the window is quiet, not on the next click's
// way: a paint that overlaps the last one waits for it.
bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedWindow && event->type() == QEvent::UpdateRequest)
        settleTimer.start();
    return QObject::eventFilter(watched, event);
}

// The view is often made before it is put in its window: the window is found at a frame.
void FramePacer::watchWindow()
{
    QWidget *top = viewport->window();
    if (top == watchedWindow)
        return;
    if (watchedWindow)
        watchedWindow->removeEventFilter(this);
    watchedWindow = top;
    top->installEventFilter(this);
}

void FramePacer::schedule()
{
    if (frameTimer.isActive())
        return;
    frameTimer.start(int(qMax<qint64>(0, FrameInterval - sinceFrame.elapsed())));
}

void FramePacer::showNow()
{
    if (frameTimer.isActive() && sinceFrame.elapsed() >= FrameInterval) {
        frameTimer.stop();
        frame();
    }
}

// Painted at once rather than on the next turn of the event loop: a frame comes at most once
// an interval anyway.
void FramePacer::frame()
{
    watchWindow();
    sinceFrame.restart();
    // The page is read once for the frame: the paint, right away, shows the same.
    frameShows = std::make_unique<PaintedPage>(readPage());
    const QRegion changed = changedSincePaint(*frameShows);
    if (!changed.isEmpty()) {
        // Through the toolkit, which paints only an exposed window, keeps what it could not
        // paint for the next expose, and flushes what it painted whatever other windows the
        // application has: painting straight into the backing store was faster by a tenth of
        // an echo, but its flush stopped reaching the screen once a help window had opened.
        viewport->repaint(changed);
        settleTimer.start();
    }
    frameShows.reset();
}

// The window's backing store when the wait below may begin a paint on it: only while the
// platform says the window is exposed, and the store has the window's size and a paint device
// (before the first expose Qt 5's store has none, and ending a paint then crashes). Null
// otherwise, and the toolkit's repaint, which keeps what it cannot paint for the next expose,
// does it all.
QBackingStore *FramePacer::readyBackingStore() const
{
    QWidget *top = viewport->window();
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
void FramePacer::settlePainted()
{
    QBackingStore *store = readyBackingStore();
    if (!store)
        return;
    // The whole window: the store waits only when the area overlaps what it handed over, and
    // the status bar's labels, painted with a click's frame, are outside the viewport.
    store->beginPaint(QRect(QPoint(), viewport->window()->size()));
    store->endPaint();
}

// Where a change to a row's columns [first, second) shows, with room either side for ink that
// leaves its cell: italics and wide glyphs lean over, an underscore reaches the next line.
QRect FramePacer::changeBand(const PaintedPage &page, int row, const QPair<int, int> &columns,
                             int roomLines) const
{
    const int rows = int(page.lines.size());
    const int top = row - roomLines <= 0 ? 0 : margin + (row - roomLines) * cell.height();
    const int bottom = row + roomLines + 1 >= rows
                           ? viewport->height()
                           : margin + (row + roomLines + 1) * cell.height();
    const int left = columns.first - InkRoomColumns <= 0
                         ? 0
                         : margin + (columns.first - InkRoomColumns) * cell.width();
    const int right = columns.second + InkRoomColumns >= page.columns
                          ? viewport->width()
                          : margin + (columns.second + InkRoomColumns) * cell.width();
    return QRect(left, top, right - left, bottom - top);
}

// What the paint of region showed: the lines whose changes it covered are the page's now, the
// others are what they were.
void FramePacer::keepPainted(const QRegion &region, PaintedPage now)
{
    // A frame paints at least every change it found against the last paint, so the window
    // shows the whole of the page the frame read (and now is not read for it).
    if (frameShows) {
        painted = std::move(frameShows);
        return;
    }
    const QRegion whole(viewport->rect());
    if (region.subtracted(whole).isEmpty() && whole.subtracted(region).isEmpty()) {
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
        if (QRegion(changeBand(now, int(row), columns, 0)).subtracted(region).isEmpty())
            painted->lines[row] = std::move(now.lines[row]);
    }
}

QRegion FramePacer::changedSincePaint(const PaintedPage &now) const
{
    const QRegion whole(viewport->rect());
    if (!painted)
        return whole;
    if (!now.sameFrame(*painted))
        return whole;
    QRegion changed;
    for (size_t row = 0; row < now.lines.size(); ++row) {
        const QPair<int, int> columns = now.lines[row].columnsChanged(painted->lines[row]);
        if (columns.first != columns.second)
            changed += changeBand(now, int(row), columns, 1);
    }
    return changed;
}
