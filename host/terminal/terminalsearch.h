#pragma once

#include "terminalselection.h"

#include <QPair>
#include <QString>

#include <vector>

class TerminalGrid;
struct TerminalCell;

// Finding text in the screen shown and the scrollback. A line the terminal wrapped is searched
// whole, as the program wrote it; a wide character is one character, a cell's combining marks
// go with it. Every search is bounded, whatever the pattern and the text: a line longer than
// MaximumSubject characters is searched in pieces of about that size, cut between rows (a match
// over a cut is not found), one attempt of a regular
// expression takes at most MatchSteps steps of the matcher, the search stops once
// MaximumLimitedLines lines ran out of steps, and it keeps at most MaximumMatches matches, the
// newest (the search runs from the bottom up).
class TerminalSearch
{
public:
    static constexpr int MaximumSubject = 32768;
    static constexpr int MatchSteps = 100000;
    static constexpr int MaximumLimitedLines = 3;
    static constexpr int MaximumMatches = 100000;

    struct Query
    {
        QString pattern;
        bool caseSensitive = false;
        bool regularExpression = false;
    };
    // The boundaries around the matched cells on absolute lines, as a stream selection takes
    // them; end is on a later line than start when the match runs over a wrapped row.
    struct Match
    {
        TerminalSelection::End start;
        TerminalSelection::End end;
    };
    struct Result
    {
        std::vector<Match> matches; // in reading order, oldest first
        QString error; // why the pattern cannot be searched for; no matches then
        bool tooManyMatches = false; // stopped at MaximumMatches
        int limitedLines = 0; // lines where the matcher ran out of steps
        bool stoppedEarly = false; // stopped at MaximumLimitedLines such lines
        bool splitLines = false; // some line was searched in pieces
    };

    // The text of a grid as the search reads it: a search of it again, as while a pattern is
    // typed, need not read the cells again, for as long as the grid does not change.
    class Text
    {
    public:
        Text() = default;
        explicit Text(const TerminalGrid &grid);

    private:
        friend class TerminalSearch;
        void addRow(const TerminalGrid &grid, int line, const TerminalCell *cells, int length);
        void endPiece();

        struct Row
        {
            int unit; // its first UTF-16 unit
            int line;
            int columns; // its units' first in columns and ends; -1: a unit a cell from column 0
        };
        struct Piece
        {
            int unit;
            int row;
        };
        std::vector<char16_t> units;
        std::vector<Row> rows;
        std::vector<int> columns; // the cell of each unit of a row that is not a unit a cell
        std::vector<int> ends; // and the column after that cell
        std::vector<Piece> pieces; // each to the next one, the last to the end; newest first
        Piece open{0, 0}; // the start of the piece being read
        qint64 offset = 0;
        bool split = false;
    };

    static Result find(const Text &text, const Query &query);
    static Result find(const TerminalGrid &grid, const Query &query)
    {
        return find(Text(grid), query);
    }
    // The columns [first, second) of an absolute line that matches cover, in order; matches
    // as find() gives them.
    static std::vector<QPair<int, int>> columnsOn(const std::vector<Match> &matches,
                                                 qint64 line, int columns);
};
