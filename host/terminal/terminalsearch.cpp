#include "terminalsearch.h"

#include "terminalgrid.h"
#include "terminallines.h"

#include <QRegularExpression>
#include <QStringMatcher>

#include <algorithm>
#include <functional>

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
            for (qsizetype at = plain.indexIn(text, 0); at >= 0;
                 at = plain.indexIn(text, at + length)) {
                if (!found(int(at), int(at) + length))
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

// Where the UTF-16 units of a piece of text were on the grid, a row at a time: a row of plain
// cells has a unit a cell, any other row the column of each of its units.
class Places
{
public:
    void clear()
    {
        rows.clear();
        columns.clear();
    }
    void addPlainRow(int unit, int line) { rows.push_back({unit, line, -1}); }
    void addRow(int unit, int line, const std::vector<int> &unitColumns)
    {
        rows.push_back({unit, line, int(columns.size())});
        columns.insert(columns.end(), unitColumns.begin(), unitColumns.end());
    }
    // (line, column) of a unit.
    QPair<int, int> of(int unit) const
    {
        const auto row = std::upper_bound(rows.begin(), rows.end(), unit,
                                          [](int u, const Row &r) { return u < r.unit; })
                         - 1;
        const int within = unit - row->unit;
        return {row->line, row->columns < 0 ? within : columns[size_t(row->columns + within)]};
    }

private:
    struct Row
    {
        int unit; // its first
        int line;
        int columns; // where its units' columns start in columns; -1 for a plain row
    };
    std::vector<Row> rows;
    std::vector<int> columns;
};

} // namespace

TerminalSearch::Result TerminalSearch::find(const TerminalGrid &grid, const Query &query)
{
    Result result;
    if (query.pattern.isEmpty())
        return result;
    const Matcher matcher(query);
    result.error = matcher.error();
    if (!result.error.isEmpty())
        return result;

    const qint64 offset = grid.linesScrolledOff();
    std::vector<char16_t> units;
    units.reserve(size_t(MaximumSubject) + size_t(4 * TerminalGrid::MaximumSize));
    Places places;
    std::vector<int> unitColumns;
    bool stop = false;
    const auto found = [&](int from, int to) {
        const QPair<int, int> start = places.of(from);
        const QPair<int, int> last = places.of(to - 1);
        int count = 0;
        const TerminalCell *cells = lineCells(grid, last.first, &count);
        const int span = last.second < count && cells[last.second].wide ? 2 : 1;
        result.matches.push_back(
            {{offset + start.first, start.second}, {offset + last.first, last.second + span}});
        if (int(result.matches.size()) >= MaximumMatches) {
            result.tooManyMatches = true;
            stop = true;
        }
        return !stop;
    };
    const auto searchPiece = [&] {
        if (units.empty())
            return;
        const QString text = QString::fromRawData(reinterpret_cast<const QChar *>(units.data()),
                                                  int(units.size()));
        if (!matcher.search(text, found) && ++result.limitedLines >= MaximumLimitedLines) {
            result.stoppedEarly = true;
            stop = true;
        }
        units.clear();
        places.clear();
    };
    // A row's text, a unit a cell where every cell is one character without marks.
    const auto addRow = [&](int line, const TerminalCell *cells, int length) {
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
            places.addPlainRow(int(first), line);
            return;
        }
        units.resize(first);
        unitColumns.clear();
        for (int column = 0; column < length; ++column) {
            if (cells[column].ch == TerminalCell::WideTail)
                continue;
            for (const QChar character : cellText(cells[column], grid.marks())) {
                units.push_back(character.unicode());
                unitColumns.push_back(column);
            }
        }
        places.addRow(int(first), line, unitColumns);
    };

    // From the bottom up, so that what is kept of too many matches is the newest.
    const int oldest = -grid.scrollbackLines();
    for (int last = grid.rows() - 1; last >= oldest && !stop;) {
        const int first = wrappedLines(grid, last).first;
        for (int line = first; line <= last && !stop; ++line) {
            int count = 0;
            const TerminalCell *cells = lineCells(grid, line, &count);
            // A wrapped row's blanks are part of the line; the last row's end is not.
            addRow(line, cells, line < last ? count : writtenLength(cells, count));
            if (int(units.size()) >= MaximumSubject) {
                result.splitLines = true;
                searchPiece();
            }
        }
        searchPiece();
        last = first - 1;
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
