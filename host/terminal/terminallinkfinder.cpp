/*
 * Finds the link under a cell, be it a hyperlink attached to the cells or a URL spelled out in the
 * text. linkAt() joins the wrapped rows around the cell into one string and records for every
 * UTF-16 unit which cell it came from. A position in the string can thus be turned back into grid
 * coordinates. findUrls() works on plain text alone and yields spans in that string's units.
 */
#include "terminallinkfinder.h"

#include "terminalgrid.h"
#include "terminallinks.h"

#include <algorithm>
#include <vector>

namespace {

// Must be lower case, as schemeAt() lowers only the text before comparing.
constexpr const char *Schemes[] = {"https://", "http://", "ftp://", "file://", "mailto:"};

// The length of the scheme text starts with at from, in any case; 0 for none.
int schemeAt(const QString &text, int from)
{
    for (const char *scheme : Schemes) {
        int i = 0;
        for (; scheme[i]; ++i) {
            if (from + i >= text.size() || text.at(from + i).toLower() != QLatin1Char(scheme[i]))
                break;
        }
        // Reaching the terminating zero means that the whole scheme matched.
        if (!scheme[i])
            return i;
    }
    return 0;
}

bool inUrl(QChar c)
{
    const char16_t u = c.unicode();
    // Format characters (bidirectional overrides, zero-width ones) would let a URL read as
    // another.
    if (u <= 0x20 || u == 0x7f || c.isSpace() || c.category() == QChar::Other_Control
        || c.category() == QChar::Other_Format)
        return false;
    // Other characters pass, surrogate halves included, so a URL with characters beyond 0xFFFF is
    // not cut.
    return u != '<' && u != '>' && u != '"' && u != '`';
}

// A URL that starts a word, not "xhttp://".
bool startsWord(const QString &text, int at)
{
    if (at == 0)
        return true;
    const QChar before = text.at(at - 1);
    return !before.isLetterOrNumber() && before != QLatin1Char('+') && before != QLatin1Char('-')
           && before != QLatin1Char('.');
}

// Where the URL of [start, end) ends once what a sentence or a bracket around it put after it
// is taken off, at least at body (past the scheme).
int trimmedEnd(const QString &text, int body, int end)
{
    static constexpr char Pairs[][2] = {{'(', ')'}, {'[', ']'}, {'{', '}'}};
    int open[3] = {0, 0, 0};
    int close[3] = {0, 0, 0};
    for (int i = body; i < end; ++i) {
        for (int p = 0; p < 3; ++p) {
            open[p] += text.at(i) == QLatin1Char(Pairs[p][0]);
            close[p] += text.at(i) == QLatin1Char(Pairs[p][1]);
        }
    }
    // Punctuation and brackets may alternate at the end, so the test repeats until neither
    // applies. It stops at body, which callers read as an empty URL.
    while (end > body) {
        const QChar last = text.at(end - 1);
        if (QStringView(u".,;:!?'*").contains(last)) {
            --end;
            continue;
        }
        bool unbalanced = false;
        for (int p = 0; p < 3; ++p) {
            if (last == QLatin1Char(Pairs[p][1]) && close[p] > open[p]) {
                --close[p];
                unbalanced = true;
            }
        }
        if (!unbalanced)
            break;
        --end;
    }
    return end;
}

// A cell of the text read for a look-up: where each UTF-16 unit of it came from.
struct Place
{
    int line = 0;
    int column = 0;
    int width = 1;
    quint16 link = 0;
};

} // namespace

namespace TerminalLinkFinder {

QList<Span> findUrls(const QString &text)
{
    QList<Span> spans;
    for (int i = 0; i < text.size(); ++i) {
        const int scheme = startsWord(text, i) ? schemeAt(text, i) : 0;
        if (scheme == 0)
            continue;
        int end = i + scheme;
        while (end < text.size() && inUrl(text.at(end)))
            ++end;
        const int trimmed = trimmedEnd(text, i + scheme, end);
        // A bare scheme with nothing after it is no link.
        if (trimmed > i + scheme)
            spans.append({i, trimmed - i});
        // What the scan took is not looked at again.
        i = (trimmed > i + scheme ? trimmed : end) - 1;
    }
    return spans;
}

std::optional<TerminalLink> linkAt(const TerminalGrid &grid, qint64 absoluteLine, int column)
{
    const qint64 relative = absoluteLine - grid.linesScrolledOff();
    // Checked in 64 bits, before the narrowing to int below could change the value.
    if (relative < -grid.scrollbackLines() || relative >= grid.rows())
        return std::nullopt;
    const int line = int(relative);
    const auto wraps = [&grid](int l) {
        const TerminalGrid::Row *row = grid.line(l);
        return row && row->wraps;
    };
    // The rows the terminal wrapped the text through the cell on, as far as Reach goes.
    const int reachRows = std::max(1, Reach / std::max(1, grid.columns()));
    // Rows are taken in both directions up to reachRows each, which bounds the work on very long
    // wrapped text. A row that is not there counts as not wrapping and ends the walk.
    int first = line;
    while (line - first < reachRows && wraps(first - 1))
        --first;
    int last = line;
    while (last - line < reachRows && wraps(last))
        ++last;

    QString text;
    std::vector<Place> places;
    int hitUnit = -1;
    for (int l = first; l <= last; ++l) {
        const TerminalGrid::Row *row = grid.line(l);
        if (!row)
            continue;
        // A wrapped row counts to its full width, but a stored row may hold fewer cells than that.
        const int count = std::min(int(row->cells.size()), row->wraps ? grid.columns() : row->used);
        for (int c = 0; c < count; ++c) {
            const TerminalCell &cell = row->cells[size_t(c)];
            if (cell.ch == TerminalCell::WideTail)
                continue;
            const Place place{l, c, cell.wide ? 2 : 1, cell.link};
            // Either half of a wide character hits it, although its tail adds no text.
            if (l == line && column >= c && column < c + place.width)
                hitUnit = int(text.size());
            const char32_t ch = cell.ch ? cell.ch : U' ';
            text += QString::fromUcs4(&ch, 1);
            // Keeps places as long as text: a character of two UTF-16 units gets two equal
            // entries.
            places.resize(size_t(text.size()), place);
        }
    }
    // The column lies past the row's text, or on no cell at all.
    if (hitUnit < 0)
        return std::nullopt;

    const qint64 base = grid.linesScrolledOff();
    const auto linkOf = [&](int start, int end) {
        TerminalLink link;
        link.text = text.mid(start, end - start);
        const Place &head = places[size_t(start)];
        const Place &tail = places[size_t(end - 1)];
        link.from = {base + head.line, head.column};
        // The end column is exclusive and counts both halves of a wide last character.
        link.to = {base + tail.line, tail.column + tail.width};
        return link;
    };
    // An attached hyperlink wins over a URL in the text; if its index is no longer known, the text
    // is not searched instead.
    if (const quint16 index = places[size_t(hitUnit)].link) {
        const TerminalLinks::Link *target = grid.links().find(index);
        if (!target)
            return std::nullopt;
        int start = hitUnit;
        // Neighbouring cells with the same index form one link, across wrapped rows too.
        while (start > 0 && places[size_t(start - 1)].link == index)
            --start;
        int end = hitUnit + 1;
        while (end < text.size() && places[size_t(end)].link == index)
            ++end;
        TerminalLink link = linkOf(start, end);
        // Only the text loses its outer blanks; from and to still cover the whole run.
        link.text = link.text.trimmed();
        link.target = QString::fromStdString(target->target);
        link.hyperlink = true;
        return link;
    }
    for (const Span &span : findUrls(text)) {
        if (hitUnit >= span.start && hitUnit < span.start + span.length) {
            TerminalLink link = linkOf(span.start, span.start + span.length);
            link.target = link.text;
            return link;
        }
    }
    return std::nullopt;
}

} // namespace TerminalLinkFinder
