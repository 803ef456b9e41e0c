#pragma once

#include "terminal/terminalselection.h"

#include <QPoint>

// Where a point of the terminal's view falls, in cells: the cell under it as the view shows it
// (column and row, as a program's mouse reports count them), the absolute line on that row
// with the view's scroll offset taken in, and the half of the cell the point is in.
struct TerminalHit
{
    enum class Side { Left, Right };

    QPoint cell;
    qint64 line = 0;
    Side side = Side::Left;

    // The cell boundary nearest to the point, where a selection's end goes.
    TerminalSelection::End boundary() const
    {
        return {line, cell.x() + (side == Side::Right ? 1 : 0)};
    }
};
