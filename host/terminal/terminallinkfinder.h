#pragma once

#include "terminalselection.h"

#include <QList>
#include <QString>

#include <optional>

class TerminalGrid;

// A link on the screen or in the scrollback: a URL in the text, or the cells of a hyperlink
// the program wrote (OSC 8). Its cells run in reading order from one boundary to the other, on
// absolute lines as TerminalSelection's ends are.
struct TerminalLink
{
    QString target;
    // What its cells show.
    QString text;
    bool hyperlink = false; // OSC 8, else found in the text
    TerminalSelection::End from;
    TerminalSelection::End to;
    bool operator==(const TerminalLink &other) const
    {
        return target == other.target && hyperlink == other.hyperlink && from == other.from
               && to == other.to;
    }
    bool operator!=(const TerminalLink &other) const { return !(*this == other); }
};

namespace TerminalLinkFinder {

// Of a text, the URLs (http, https, ftp, file and mailto, the scheme in any case) as
// (start, length): each ends before a space, a control or one of <>"`, without the
// punctuation that ends a sentence after it, nor a closing bracket it does not open itself.
// One pass, no backtracking.
struct Span
{
    int start = 0;
    int length = 0;
    bool operator==(const Span &other) const
    {
        return start == other.start && length == other.length;
    }
};
QList<Span> findUrls(const QString &text);

// Characters either side of a cell that a link through it may take, over lines the terminal
// wrapped: a longer link is not found whole.
constexpr int Reach = 4096;

// The link through the cell at column of an absolute line: the hyperlink whose cell it is,
// else the URL of the text through it, over the lines the terminal wrapped it on.
std::optional<TerminalLink> linkAt(const TerminalGrid &grid, qint64 line, int column);

} // namespace TerminalLinkFinder
