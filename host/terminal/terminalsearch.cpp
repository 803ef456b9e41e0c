#include "terminalsearch.h"

#include "terminalgrid.h"
#include "terminallines.h"

#include <QRegularExpression>
#include <QStringMatcher>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

// Matches in one piece of text: found(from, to) for each match that is not empty, in order,
// until found returns false. Returns false when a regular expression ran out of steps.
using Found = std::function<bool(int from, int to)>;

// The group that matches at the end of the text when the pattern matched nowhere after the
// last match: a pass that ends without it ran out of steps (Qt tells that apart from no
// match in no other way).
const QString EndGroup = QStringLiteral("terminalsearchend");

class Matcher
{
public:
    explicit Matcher(const TerminalSearch::Query &query)
        : regular(query.regularExpression),
          plain(query.pattern, query.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive),
          length(int(query.pattern.size()))
    {
        if (!regular)
            return;
        QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
        if (!query.caseSensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        // The pattern alone first: one that is not valid alone could close the group around
        // it and change what the rest means.
        const QRegularExpression alone(query.pattern, options);
        if (!alone.isValid()) {
            problem = alone.errorString();
            return;
        }
        // \E ends a \Q the pattern left open.
        expression = QRegularExpression(QStringLiteral("(*LIMIT_MATCH=%1)(?:%2\\E|\\z(?<%3>))")
                                            .arg(TerminalSearch::MatchSteps)
                                            .arg(query.pattern, EndGroup),
                                        options);
        if (!expression.isValid())
            problem = expression.errorString();
        else
            expression.optimize();
    }

    QString error() const { return problem; }

    bool search(const QString &text, const Found &found) const
    {
        if (!regular) {
            for (int at = int(plain.indexIn(text, 0)); at >= 0;
                 at = int(plain.indexIn(text, at + length))) {
                if (!found(at, at + length))
                    return true;
            }
            return true;
        }
        QRegularExpressionMatchIterator matches = expression.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // An empty match at the end hides the end group, and the end was reached.
            if (match.capturedStart(EndGroup) >= 0 || match.capturedStart() == text.size())
                return true;
            if (match.capturedLength() > 0
                && !found(int(match.capturedStart()), int(match.capturedEnd())))
                return true;
        }
        return false;
    }

private:
    bool regular;
    QStringMatcher plain;
    int length;
    QRegularExpression expression;
    QString problem;
};

} // namespace

TerminalSearch::Text::Text(const TerminalGrid &grid) : offset(grid.linesScrolledOff())
{
    // From the bottom up, so that what is kept of too many matches is the newest.
    const int oldest = -grid.scrollbackLines();
    for (int last = grid.rows() - 1; last >= oldest;) {
        const int first = wrappedLines(grid, last).first;
        for (int line = first; line <= last; ++line) {
            int count = 0;
            const TerminalCell *cells = lineCells(grid, line, &count);
            // A wrapped row's blanks are part of the line; the last row's end is not.
            addRow(grid, line, cells, line < last ? count : writtenLength(cells, count));
            if (int(units.size()) - open.unit >= MaximumSubject && line < last) {
                split = true;
                endPiece();
            }
        }
        endPiece();
        last = first - 1;
    }
}

// A row's text, a unit a cell where every cell is one character without marks.
void TerminalSearch::Text::addRow(const TerminalGrid &grid, int line, const TerminalCell *cells,
                                  int length)
{
    const size_t first = units.size();
    units.resize(first + size_t(length));
    char16_t *unit = units.data() + first;
    bool plain = true;
    for (int column = 0; column < length && plain; ++column) {
        const TerminalCell &cell = cells[column];
        plain = cell.combining == 0 && cell.ch < 0x10000 && !cell.wide;
        unit[column] = cell.ch ? char16_t(cell.ch) : u' ';
    }
    if (plain) {
        rows.push_back({int(first), line, -1});
        return;
    }
    units.resize(first);
    rows.push_back({int(first), line, int(columns.size())});
    for (int column = 0; column < length; ++column) {
        if (cells[column].ch == TerminalCell::WideTail)
            continue;
        const int end = column + (cells[column].wide && column + 1 < length ? 2 : 1);
        for (const QChar character : cellText(cells[column], grid.marks())) {
            units.push_back(character.unicode());
            columns.push_back(column);
            ends.push_back(end);
        }
    }
}

// The next row starts a piece; a piece without text is dropped.
void TerminalSearch::Text::endPiece()
{
    if (int(units.size()) > open.unit)
        pieces.push_back(open);
    else
        rows.resize(size_t(open.row));
    open = {int(units.size()), int(rows.size())};
}

TerminalSearch::Result TerminalSearch::find(const Text &text, const Query &query)
{
    Result result;
    if (query.pattern.isEmpty())
        return result;
    const Matcher matcher(query);
    result.error = matcher.error();
    if (!result.error.isEmpty())
        return result;

    result.splitLines = text.split;
    bool stop = false;
    const std::vector<Text::Piece> &pieces = text.pieces;
    for (size_t i = 0; i < pieces.size() && !stop; ++i) {
        // Each piece ends where the next starts.
        const Text::Piece begin = pieces[i];
        const Text::Piece end = i + 1 < pieces.size()
                                    ? pieces[i + 1]
                                    : Text::Piece{int(text.units.size()), int(text.rows.size())};
        // (line, column, end column) of a unit of the piece.
        const auto place = [&](int unit) {
            const auto row =
                std::upper_bound(text.rows.begin() + begin.row, text.rows.begin() + end.row,
                                 unit, [](int u, const Text::Row &r) { return u < r.unit; })
                - 1;
            const int within = unit - row->unit;
            if (row->columns < 0)
                return std::make_tuple(row->line, within, within + 1);
            const size_t at = size_t(row->columns + within);
            return std::make_tuple(row->line, text.columns[at], text.ends[at]);
        };
        const auto found = [&](int from, int to) {
            const auto start = place(begin.unit + from);
            const auto last = place(begin.unit + to - 1);
            result.matches.push_back(
                {{text.offset + std::get<0>(start), std::get<1>(start)},
                 {text.offset + std::get<0>(last), std::get<2>(last)}});
            if (int(result.matches.size()) >= MaximumMatches) {
                result.tooManyMatches = true;
                stop = true;
            }
            return !stop;
        };
        const QString subject = QString::fromRawData(
            reinterpret_cast<const QChar *>(text.units.data() + begin.unit), end.unit - begin.unit);
        if (!matcher.search(subject, found) && ++result.limitedLines >= MaximumLimitedLines) {
            result.stoppedEarly = true;
            stop = true;
        }
    }
    std::sort(result.matches.begin(), result.matches.end(), [](const Match &a, const Match &b) {
        return a.start.line < b.start.line
               || (a.start.line == b.start.line && a.start.column < b.start.column);
    });
    return result;
}

std::vector<QPair<int, int>> TerminalSearch::columnsOn(const std::vector<Match> &matches,
                                                      qint64 line, int columns)
{
    std::vector<QPair<int, int>> covered;
    // Matches do not overlap, so their ends are in order too.
    auto match = std::lower_bound(matches.begin(), matches.end(), line,
                                  [](const Match &m, qint64 l) { return m.end.line < l; });
    for (; match != matches.end() && match->start.line <= line; ++match) {
        const int from = match->start.line == line ? match->start.column : 0;
        const int to = match->end.line == line ? match->end.column : columns;
        if (from < to)
            covered.push_back({from, to});
    }
    return covered;
}
