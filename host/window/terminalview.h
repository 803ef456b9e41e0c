#pragma once

#include "glyphpainter.h"
#include "paintedpage.h"
#include "terminalhit.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QList>
#include <QRawFont>
#include <QTimer>

#include <memory>

class QBackingStore;
class TerminalInput;
class TerminalScreen;

// The screen and its scrollback as a grid of cells, with the screen's selection. One metric
// decides both painting and hit testing: a cell is the font's advance wide and its line spacing
// high, each rounded up to whole pixels, and every cell's text is drawn in its own cell. Points
// are in the viewport's coordinates; cells are (column, line) in the screen's line numbering,
// negative lines being the scrollback. Output bursts repaint at most once a frame.
class TerminalView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int Margin = 2;
    // Cells either side of a change that are repainted with it, for ink that leaves its cell.
    static constexpr int InkRoomColumns = 2;

    TerminalView(TerminalScreen *screen, TerminalInput *input, QWidget *parent = nullptr);

    QSize cellSize() const { return cell; }
    // The cell under a point, clamped to the lines shown and the columns of the grid.
    TerminalHit hitAt(const QPoint &position) const;
    // Where a cell is drawn; empty when its line is not shown.
    QRect cellRect(const QPoint &cell) const;

    // Lines scrolled back from the live screen.
    int scrollOffset() const { return offset; }
    void scrollBy(int lines);
    void scrollToBottom();

    // Keys the window's commands take even while the terminal has the focus; of the rest, only
    // Control+Shift combinations are not the program's.
    void setWindowKeys(const QList<QKeySequence> &keys) { windowKeys = keys; }

    // Whether output waits for the next frame to be shown.
    bool framePending() const { return frameTimer.isActive(); }
    // The program wrote all it had for now: a frame that is due is shown at once, not on the
    // next turn of the event loop.
    void showOutputNow();

    QSize sizeHint() const override;

signals:
    // The grid was resized to fit the view.
    void gridResized(int rows, int columns);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void updateMetrics();
    void fitGrid();
    void scheduleFrame();
    void frame();
    QBackingStore *readyBackingStore() const;
    void settlePainted();
    bool paintAtOnce(const QRegion &area);
    void paintArea(QPainter &painter, const QRegion &area, bool onWindow);
    void syncScrollBar();
    template <typename Paint>
    void forEachCell(int row, int line, const QPair<int, int> &columnRange, Paint paint) const;
    void paintFills(QPainter &painter, int row, int line, const QPair<int, int> &columns) const;
    void paintText(QPainter &painter, int row, int line, const QPair<int, int> &columns) const;
    PaintedPage shownPage() const;
    QRect changeBand(int row, const QPair<int, int> &columns, int roomLines) const;
    QRegion changedSincePaint(const PaintedPage &now) const;
    void keepPainted(const QRegion &region);
    void scrollAtEdge();
    void blink();

    TerminalScreen *screen;
    TerminalInput *input;
    const QSize firstGrid; // columns x rows
    QSize cell;
    int ascent = 0;
    QRawFont rawFonts[4]; // regular, bold, italic, bold italic
    QFont fonts[4];
    BlockExtent blocks[4];
    qreal advance = 1; // the font's own, narrower than a cell by the rounding
    int offset = 0;
    qint64 seenPushed = 0;
    bool syncing = false;
    QTimer frameTimer;
    QTimer settleTimer;
    QElapsedTimer sinceFrame;
    QList<QKeySequence> windowKeys;
    // A drag held past the top or the bottom scrolls, a step a tick, so a selection can grow
    // past the screen.
    QTimer edgeTimer;
    QPoint dragPosition;
    // Blinking text is shown and hidden in xterm's cycle, while there is any on the screen.
    QTimer blinkTimer;
    bool blinkHidden = false;
    mutable bool blinkShown = false; // the last paint had blinking text
    // What the last paint showed, so that a frame repaints only the lines that changed: an
    // echo then costs a line, not the window.
    std::unique_ptr<PaintedPage> painted;
    std::unique_ptr<PaintedPage> frameShows; // while a frame paints
};
