#include "paintedpage.h"

#include <algorithm>
#include <limits>

namespace {

bool sameCell(const TerminalCell &a, const TerminalCell &b)
{
    return a.ch == b.ch && a.combining == b.combining && a.foreground == b.foreground
           && a.background == b.background && a.attributes == b.attributes
           && a.wide == b.wide && a.underlineStyle == b.underlineStyle;
}

} // namespace

QPair<int, int> PaintedLine::columnsChanged(const PaintedLine &before) const
{
    int first = std::numeric_limits<int>::max();
    int last = std::numeric_limits<int>::min();
    const auto take = [&](int from, int to) {
        if (from >= to)
            return;
        first = std::min(first, from);
        last = std::max(last, to);
    };
    // A line with fewer cells shows blanks past them, which need not be the cells the other
    // has there.
    const int common = int(std::min(cells.size(), before.cells.size()));
    int from = 0;
    while (from < common && sameCell(cells[size_t(from)], before.cells[size_t(from)]))
        ++from;
    int to = common;
    while (to > from && sameCell(cells[size_t(to - 1)], before.cells[size_t(to - 1)]))
        --to;
    take(from, to);
    take(common, int(std::max(cells.size(), before.cells.size())));
    if (cursorColumn != before.cursorColumn) {
        take(cursorColumn, cursorColumn + 1);
        take(before.cursorColumn, before.cursorColumn + 1);
    }
    if (selected != before.selected) {
        take(selected.first, selected.second);
        take(before.selected.first, before.selected.second);
    }
    if (found != before.found) {
        for (const QPair<int, int> &columns : found)
            take(columns.first, columns.second);
        for (const QPair<int, int> &columns : before.found)
            take(columns.first, columns.second);
    }
    return first < last ? qMakePair(first, last) : qMakePair(0, 0);
}

bool PaintedPage::sameFrame(const PaintedPage &other) const
{
    return offset == other.offset && columns == other.columns
           && reverseVideo == other.reverseVideo && cursorShape == other.cursorShape
           && focused == other.focused && blinkHidden == other.blinkHidden
           && cursorColour == other.cursorColour
           && colours == other.colours && lines.size() == other.lines.size();
}
