#pragma once

#include "cellpainter.h"
#include "framepacer.h"
#include "paintedpage.h"
#include "terminalhit.h"
#include "terminal/terminalsearch.h"

#include <QAbstractScrollArea>
#include <QKeySequence>
#include <QList>
#include <QTimer>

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
    static constexpr int InkRoomColumns = FramePacer::InkRoomColumns;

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
    bool framePending() const { return pacer.framePending(); }
    // The program wrote all it had for now: a frame that is due is shown at once, not on the
    // next turn of the event loop.
    void showOutputNow();

    // The cells of the link under the pointer, underlined; an empty selection for none.
    void setHoveredLink(const TerminalSelection &cells);
    const TerminalSelection &hoveredLink() const { return hovered; }
    // Matches of a search to show, in find()'s order, kept by the caller; null for none.
    void setFound(const std::vector<TerminalSearch::Match> *matches);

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
    void followColumns(int columns);
    void paintArea(QPainter &painter, const QRegion &area, bool onWindow);
    void syncScrollBar();
    PaintedPage shownPage() const;
    void scrollAtEdge();
    void blink();
    void paintHoveredLink(QPainter &painter, const PaintedPage &page, int first, int last);

    TerminalScreen *screen;
    TerminalInput *input;
    const QSize firstGrid; // columns x rows
    CellPainter cellPainter;
    QSize cell;
    int offset = 0;
    qint64 seenPushed = 0;
    bool syncing = false;
    FramePacer pacer;
    QList<QKeySequence> windowKeys;
    const std::vector<TerminalSearch::Match> *found = nullptr;
    // A drag held past the top or the bottom scrolls, a step a tick, so a selection can grow
    // past the screen.
    QTimer edgeTimer;
    QPoint dragPosition;
    // Blinking text is shown and hidden in xterm's cycle, while there is any on the screen.
    QTimer blinkTimer;
    bool blinkHidden = false;
    bool blinkShown = false; // the last paint had blinking text
    TerminalSelection hovered;
};
