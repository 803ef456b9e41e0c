#pragma once

#include <QPair>
#include <QString>

class TerminalGrid;

// A selection on a terminal's screen and scrollback. Its ends are boundaries between cells
// on absolute lines (TerminalGrid::linesScrolledOff() + line), so it stays with its text
// while the screen scrolls. A stream selection takes the text between its ends in reading
// order, a rectangle the columns between them on every line from one end's to the other's.
// A word and a line are stream selections made by a rule from one cell.
class TerminalSelection
{
public:
    enum class Mode { None, Stream, Rect };
    struct End
    {
        qint64 line = 0;
        int column = 0;
        bool operator==(const End &other) const
        {
            return line == other.line && column == other.column;
        }
    };

    TerminalSelection() = default;
    TerminalSelection(Mode mode, const End &anchor, const End &extent)
        : selectionMode(mode), from(anchor), to(extent)
    {
    }

    // The word under the cell at column of an absolute line; empty where no word is.
    static TerminalSelection word(const TerminalGrid &grid, qint64 line, int column);
    // The whole line the program wrote through an absolute line, over every row the terminal
    // wrapped it on, in the scrollback too, and its line break.
    static TerminalSelection line(const TerminalGrid &grid, qint64 line);

    // The stream from one selection over another, as a drag by words or lines grows: anchored
    // at the end of from away from over, so it takes in both, and shrinks back to from alone.
    static TerminalSelection spanning(const TerminalSelection &from, const TerminalSelection &over);

    Mode mode() const { return selectionMode; }
    End anchor() const { return from; }
    End extent() const { return to; }
    // Its ends in reading order.
    End start() const;
    End end() const;
    bool isEmpty() const { return selectionMode == Mode::None || from == to; }
    void setExtent(const End &extent) { to = extent; }

    // The selected columns [first, last) of an absolute line; equal when it has none.
    QPair<int, int> columnsOn(qint64 line, int columns) const;
    // Whether it is not empty and takes in any of the absolute lines [first, last].
    bool touchesLines(qint64 first, qint64 last) const;
    // Lines joined with '\n', each up to the last character the program wrote on it (spaces
    // included, as in xterm); in a stream, a line the terminal wrapped runs on into the next,
    // and a stream that ends past its last line's text ends with '\n'. Parts that left the
    // scrollback are gone.
    QString text(const TerminalGrid &grid) const;

private:
    Mode selectionMode = Mode::None;
    End from;
    End to;
};
