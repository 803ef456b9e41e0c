/*
 * Shows a fixed grid of text rows as a terminal-like widget and turns mouse input into signals and
 * selections. A press is translated to host codes and emitted as clicked; the pane starts no
 * selection by itself then. Code that wants a drag calls followPointer(), after which pointer
 * moves extend the selection until the button is released or another press arrives, and
 * pointerReleased is emitted. Selection state is an anchor, an extent and a mode; painting and
 * text extraction both read it through selectedColumns(), so what is highlighted and what is
 * copied agree.
 */
#include "terminalpane.h"

#include "hostcodes.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int Margin = 4;
constexpr int MinimumColumns = 80;

QPoint eventPosition(const QMouseEvent *event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return event->position().toPoint();
#else
    return event->pos();
#endif
}

// Punctuation splits words: "beta_release" is one word, "notes.txt" is two.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Reading order of boundaries: by row, then by column.
bool before(const QPoint &a, const QPoint &b)
{
    return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
}

} // namespace

TerminalPane::TerminalPane(QWidget *parent) : QWidget(parent)
{
    // Positions are computed as column times the width of 'M', which matches the drawn text only
    // in a fixed-pitch font.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Qt fills the background with the Base colour before paintEvent(), which therefore draws only
    // highlights, text and the cursor.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setLines(sampleText());
}

QStringList TerminalPane::sampleText()
{
    static const char text[] = R"(user@workstation:~$ ls -l projects
total 12
drwxr-xr-x 2 user user 4096 Mar  3 09:12 alpha
drwxr-xr-x 4 user user 4096 Mar  5 17:40 beta_release
-rw-r--r-- 1 user user  221 Mar  6 08:02 notes.txt
user@workstation:~$ cat notes.txt
Every press and double click here is looked up in the plugin's bindings;
the status bar names the action found, and the host carries it out.
With the default bindings:
  Left drag ............ Select        Shift+Left ....... Extend Selection
  Left double click .... Move Cursor   Alt+Left drag .... Select Rect
  Right click .......... Copy          Middle click ..... Paste
  Shift+Right double ... Select Word   Shift+Control+Right double: Select Line
Whatever is pasted or sent shows in the "sent to host" log below.
user@workstation:~$ )";
    // The text ends right after the last prompt, without a line break, so there is no empty last
    // row and setLines() puts the cursor just behind the prompt.
    return QString::fromLatin1(text).split(QLatin1Char('\n'));
}

void TerminalPane::setLines(const QStringList &lines)
{
    // There is at least one row from here on, so the row clamps have a valid range and screen.at()
    // a row to return.
    screen = lines.isEmpty() ? QStringList(QString()) : lines;
    const int lastRow = int(screen.size()) - 1;
    cursor = QPoint(int(screen.at(lastRow).size()), lastRow);
    // The old anchor and extent may name rows that the new text does not have.
    clearSelection();
    updateGeometry();
    update();
}

int TerminalPane::columns() const
{
    int widest = MinimumColumns;
    for (const QString &line : screen)
        widest = qMax(widest, int(line.size()));
    return widest;
}

QPoint TerminalPane::clampCell(const QPoint &cell) const
{
    // A column may equal columns(): it is then the boundary after the last cell, which a selection
    // end needs. Rows stop at the last one.
    return QPoint(qBound(0, cell.x(), columns()), qBound(0, cell.y(), int(screen.size()) - 1));
}

QPoint TerminalPane::cellAt(const QPoint &position) const
{
    const QFontMetrics metrics(font());
    const int width = qMax(1, metrics.horizontalAdvance(QLatin1Char('M')));
    const int height = qMax(1, metrics.lineSpacing());
    const int x = position.x() - Margin;
    const int y = position.y() - Margin;
    // Floor division, so a point left of or above the first cell does not land in it.
    const int column = x < 0 ? -1 : x / width;
    const int row = y < 0 ? -1 : y / height;
    // clampCell() would let columns() through, which is a boundary and not a cell, hence the
    // tighter limit: with 80 columns, a point far to the right gives 79.
    return clampCell(QPoint(qMin(column, columns() - 1), row));
}

QPoint TerminalPane::boundaryAt(const QPoint &position) const
{
    const QFontMetrics metrics(font());
    const int width = qMax(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // Adding half a width rounds to the nearest boundary between cells. With cells 8 wide, 11
    // pixels into the text gives (11 + 4) / 8 = 1, and 12 pixels gives 2.
    const int column = (position.x() - Margin + width / 2) / width;
    return clampCell(QPoint(position.x() < Margin ? 0 : column, cellAt(position).y()));
}

QPoint TerminalPane::cellCentre(const QPoint &cell) const
{
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(QLatin1Char('M'));
    const int height = metrics.lineSpacing();
    // The inverse of cellAt() for a cell on the grid. With cells of 8 by 16, cell (2, 1) gives
    // (24, 28), which cellAt() maps back to (2, 1).
    return QPoint(Margin + cell.x() * width + width / 2, Margin + cell.y() * height + height / 2);
}

void TerminalPane::setCursorCell(const QPoint &cell)
{
    cursor = clampCell(cell);
    update();
}

void TerminalPane::select(const QPoint &from, const QPoint &to, SelectionMode selectionMode)
{
    // The ends are kept in the order given, since the anchor must stay put while the extent moves;
    // selectedColumns() sorts them when reading.
    anchor = clampCell(from);
    extent = clampCell(to);
    mode = selectionMode;
    update();
}

void TerminalPane::extendSelection(const QPoint &to)
{
    // Without a selection, extending starts from the terminal's cursor.
    if (mode == SelectionMode::None) {
        anchor = cursor;
        mode = SelectionMode::Stream;
    }
    // The anchor and mode of an existing selection stay, so a rectangular one remains rectangular.
    extent = clampCell(to);
    update();
}

// Returns a half-open range, or {0, 0} where there is no word. In "cat notes.txt", column 5 gives
// {4, 9}, which is "notes". The row must be valid, so callers clamp the cell first.
QPair<int, int> TerminalPane::wordColumns(const QPoint &cell) const
{
    const QString &line = screen.at(cell.y());
    if (cell.x() >= line.size() || !isWordCharacter(line.at(cell.x())))
        return {0, 0};
    int first = cell.x();
    while (first > 0 && isWordCharacter(line.at(first - 1)))
        --first;
    int last = cell.x() + 1;
    while (last < line.size() && isWordCharacter(line.at(last)))
        ++last;
    return {first, last};
}

bool TerminalPane::selectWord(const QPoint &cell)
{
    const QPoint at = clampCell(cell);
    const QPair<int, int> word = wordColumns(at);
    if (word.first == word.second) {
        // Missing a word also drops the selection that was there before.
        clearSelection();
        return false;
    }
    select(QPoint(word.first, at.y()), QPoint(word.second, at.y()), SelectionMode::Stream);
    return true;
}

void TerminalPane::selectLine(int row)
{
    const int line = qBound(0, row, int(screen.size()) - 1);
    select(QPoint(0, line), QPoint(int(screen.at(line).size()), line), SelectionMode::Stream);
}

void TerminalPane::clearSelection()
{
    mode = SelectionMode::None;
    anchor = extent = QPoint();
    update();
}

bool TerminalPane::hasSelection() const
{
    // The mode alone is not enough: a press that sets anchor and extent to the same point has a
    // mode but covers no text.
    return !selectedText().isEmpty();
}

// The half-open column range selected on a row, with {0, 0} for none. It may reach past the end of
// the line, so users of it must cut it to the text.
QPair<int, int> TerminalPane::selectedColumns(int row) const
{
    if (mode == SelectionMode::Rect) {
        if (row < qMin(anchor.y(), extent.y()) || row > qMax(anchor.y(), extent.y()))
            return {0, 0};
        return {qMin(anchor.x(), extent.x()), qMax(anchor.x(), extent.x())};
    }
    if (mode == SelectionMode::Stream) {
        const QPoint start = before(extent, anchor) ? extent : anchor;
        const QPoint end = before(extent, anchor) ? anchor : extent;
        if (row < start.y() || row > end.y())
            return {0, 0};
        // Rows before the last one run to the full width. With anchor (5, 1) and extent (3, 0),
        // row 0 gives 3 to columns() and row 1 gives 0 to 5.
        return {row == start.y() ? start.x() : 0, row == end.y() ? end.x() : columns()};
    }
    return {0, 0};
}

QString TerminalPane::selectedText() const
{
    if (mode == SelectionMode::None)
        return QString();
    QStringList pieces;
    bool empty = true;
    const int firstRow = qMin(anchor.y(), extent.y());
    const int lastRow = qMax(anchor.y(), extent.y());
    for (int row = firstRow; row <= lastRow; ++row) {
        const QPair<int, int> range = selectedColumns(row);
        // mid() stops at the end of the line, so a short row in a rectangle adds an empty piece
        // but still its line break.
        pieces << screen.at(row).mid(range.first, qMax(0, range.second - range.first));
        empty = empty && pieces.last().isEmpty();
    }
    // A stream selection that crosses a line end holds that line break; one that covers no
    // character on any row holds nothing.
    if (mode == SelectionMode::Stream && firstRow != lastRow)
        empty = false;
    return empty ? QString() : pieces.join(QLatin1Char('\n'));
}

QString TerminalPane::wordAt(const QPoint &cell) const
{
    const QPoint at = clampCell(cell);
    const QPair<int, int> word = wordColumns(at);
    return screen.at(at.y()).mid(word.first, word.second - word.first);
}

void TerminalPane::followPointer()
{
    // Relies on the press handlers storing the button before they emit clicked, so a slot called
    // directly from that signal follows the right one.
    following = lastPressed;
}

void TerminalPane::stopFollowing()
{
    if (following == Qt::NoButton)
        return;
    // Cleared before the signal, so a slot that calls back in finds the drag already over, and
    // each drag is reported once.
    following = Qt::NoButton;
    emit pointerReleased();
}

QSize TerminalPane::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(2 * Margin + columns() * metrics.horizontalAdvance(QLatin1Char('M')),
                 2 * Margin + int(screen.size()) * metrics.lineSpacing());
}

void TerminalPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(QLatin1Char('M'));
    const int height = metrics.lineSpacing();
    const QPalette &colours = palette();

    for (int row = 0; row < screen.size(); ++row) {
        const QString &line = screen.at(row);
        const int top = Margin + row * height;
        const int baseline = top + metrics.ascent();
        const QPair<int, int> range = selectedColumns(row);
        // Text indexes are capped at the line length, while the highlight below keeps the wider
        // range. For a 10-character line selected from 4 to 80, the highlight covers columns 4 to
        // 80 and the highlighted text 4 to 10.
        const int first = qMin(range.first, int(line.size()));
        const int last = qMin(range.second, int(line.size()));

        if (range.second > range.first) {
            const int right = qMin(range.second, columns());
            painter.fillRect(Margin + range.first * width, top, (right - range.first) * width,
                             height, colours.highlight());
        }
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(Margin, baseline, line.left(first));
        if (last > first) {
            painter.setPen(colours.color(QPalette::HighlightedText));
            painter.drawText(Margin + first * width, baseline, line.mid(first, last - first));
        }
        painter.setPen(colours.color(QPalette::Text));
        // Without a selection both ends are 0, and this call draws the whole line.
        painter.drawText(Margin + qMax(first, last) * width, baseline, line.mid(qMax(first, last)));
    }

    // Drawn last, so the cursor covers text and highlight. The character beneath is redrawn in the
    // background colour; past the end of the line there is none, and the block stays solid.
    const QRect block(Margin + cursor.x() * width, Margin + cursor.y() * height, width, height);
    painter.fillRect(block, colours.color(QPalette::Text));
    const QString under = screen.at(cursor.y()).mid(cursor.x(), 1);
    painter.setPen(colours.color(QPalette::Base));
    painter.drawText(block.left(), block.top() + metrics.ascent(), under);
}

void TerminalPane::report(QMouseEvent *event)
{
    const HostCodes::MouseEventCodes codes = HostCodes::eventCodes(*event);
    // Accepted even when the button has no code, so the press does not go on to the parent widget.
    event->accept();
    if (codes.button == 0)
        return;
    emit clicked(codes.click, codes.modifiers, codes.button, eventPosition(event));
}

void TerminalPane::mousePressEvent(QMouseEvent *event)
{
    // A press of another button ends a drag that is still going.
    stopFollowing();
    lastPressed = event->button();
    report(event);
}

void TerminalPane::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent(), so the
    // same steps are needed for a drag to start from it.
    stopFollowing();
    lastPressed = event->button();
    report(event);
}

void TerminalPane::mouseMoveEvent(QMouseEvent *event)
{
    // The followed button must still be down, so a move after a release that never arrived does
    // not extend the selection.
    if (following != Qt::NoButton && (event->buttons() & following))
        extendSelection(boundaryAt(eventPosition(event)));
}

void TerminalPane::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing a different button leaves the drag going.
    if (event->button() == following)
        stopFollowing();
}
