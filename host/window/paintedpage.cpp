#include "paintedpage.h"

#include <algorithm>

bool PaintedLine::operator==(const PaintedLine &other) const
{
    return selected == other.selected && cursorColumn == other.cursorColumn
           && cells.size() == other.cells.size()
           && std::equal(cells.cbegin(), cells.cend(), other.cells.cbegin(),
                         [](const TerminalCell &a, const TerminalCell &b) {
                             return a.ch == b.ch && a.combining == b.combining
                                    && a.foreground == b.foreground
                                    && a.background == b.background
                                    && a.attributes == b.attributes && a.wide == b.wide
                                    && a.underlineStyle == b.underlineStyle;
                         });
}

bool PaintedPage::sameFrame(const PaintedPage &other) const
{
    return offset == other.offset && columns == other.columns
           && reverseVideo == other.reverseVideo && cursorShape == other.cursorShape
           && focused == other.focused && blinkHidden == other.blinkHidden
           && colours == other.colours && lines.size() == other.lines.size();
}
