#pragma once

#include "paintedpage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QTimer>

#include <functional>
#include <memory>

class QBackingStore;
class QPainter;
class QWidget;

// When the view's viewport paints and what it repaints: output bursts paint at most once a
// frame, and a frame repaints only what differs from what the window shows, measured in cells
// of the given size from a margin. Cells are (column, row) of the page, rows from the top.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    // Cells either side of a change that are repainted with it, for ink that leaves its cell.
    static constexpr int InkRoomColumns = 2;

    // readPage: what a paint would show now, read once a frame.
    FramePacer(QWidget *viewport, int margin, std::function<PaintedPage()> readPage);
    ~FramePacer() override;

    void setCellSize(QSize size) { cell = size; }

    // Something on the page changed: a frame is due, within a frame's interval of the last.
    void schedule();
    // Whether output waits for the next frame to be shown.
    bool framePending() const { return frameTimer.isActive(); }
    // A frame that is due is shown at once, not on the next turn of the event loop.
    void showNow();

    // The page a frame read, while it paints; null otherwise.
    const PaintedPage *framePage() const { return frameShows.get(); }
    // What differs from the last paint, with room for ink that leaves its cell; the whole
    // viewport when more than the lines changed.
    QRegion changedSincePaint(const PaintedPage &now) const;
    // A paint of region onto the window showed now (a frame's paint, the page it read).
    void keepPainted(const QRegion &region, PaintedPage now);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frame();
    void watchWindow();
    QBackingStore *readyBackingStore() const;
    void settlePainted();
    QRect changeBand(const PaintedPage &page, int row, const QPair<int, int> &columns,
                     int roomLines) const;

    QWidget *const viewport;
    const int margin;
    const std::function<PaintedPage()> readPage;
    QSize cell{1, 1};
    QTimer frameTimer;
    QTimer settleTimer;
    QPointer<QWidget> watchedWindow; // whose paints are settled
    QElapsedTimer sinceFrame;
    // What the last paint showed, so that a frame repaints only the lines that changed: an
    // echo then costs a line, not the window.
    std::unique_ptr<PaintedPage> painted;
    std::unique_ptr<PaintedPage> frameShows; // while a frame paints
};
