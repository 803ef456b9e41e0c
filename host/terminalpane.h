#pragma once

#include <QPair>
#include <QPoint>
#include <QStringList>
#include <QWidget>

class QMouseEvent;

// A terminal-like screen of fixed-width cells showing sample text, with the terminal's cursor
// and a selection. It reports presses and double clicks and otherwise does what the host's
// actions tell it; it decides nothing about what a click means.
//
// Cells are (column, row). A selection runs from an anchor to an extent, both boundaries
// between cells: a stream selection takes the text between them in reading order, a rectangle
// the columns between them on every row from the anchor's to the extent's.
class TerminalPane : public QWidget
{
    Q_OBJECT

public:
    enum class SelectionMode { None, Stream, Rect };

    explicit TerminalPane(QWidget *parent = nullptr);

    static QStringList sampleText();
    void setLines(const QStringList &lines);
    QStringList lines() const { return screen; }
    int columns() const;

    // The cell under a widget position, and the boundary nearest to it; both clamped.
    QPoint cellAt(const QPoint &position) const;
    QPoint boundaryAt(const QPoint &position) const;
    // The widget position at the middle of a cell.
    QPoint cellCentre(const QPoint &cell) const;

    QPoint cursorCell() const { return cursor; }
    void setCursorCell(const QPoint &cell);

    void select(const QPoint &anchor, const QPoint &extent, SelectionMode mode);
    void extendSelection(const QPoint &extent);
    // False, selecting nothing, when no word is at the cell.
    bool selectWord(const QPoint &cell);
    void selectLine(int row);
    void clearSelection();
    bool hasSelection() const;
    SelectionMode selectionMode() const { return mode; }
    QString selectedText() const;
    // The word at a cell: letters, digits and underscores. Empty when the cell holds none.
    QString wordAt(const QPoint &cell) const;

    // Until the button of the last press goes up, moving the mouse moves the selection's
    // extent; the release then emits pointerReleased.
    void followPointer();

    QSize sizeHint() const override;

signals:
    void clicked(quint8 click, quint8 modifiers, quint8 button, const QPoint &position);
    void pointerReleased();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint clampCell(const QPoint &cell) const;
    // The selected columns [first, last) of a row; empty when the row has none.
    QPair<int, int> selectedColumns(int row) const;
    // The columns [first, last) of the word at a cell; empty when it holds none.
    QPair<int, int> wordColumns(const QPoint &cell) const;
    void stopFollowing();
    void report(QMouseEvent *event);

    QStringList screen;
    QPoint cursor;
    QPoint anchor;
    QPoint extent;
    SelectionMode mode = SelectionMode::None;
    Qt::MouseButton lastPressed = Qt::NoButton;
    Qt::MouseButton following = Qt::NoButton;
};
