/*
 * Runs TerminalSearch over real screens and compares what it reports with tables of expected
 * places and texts. A test writes bytes to a TerminalScreen, hands the screen's grid and a Query
 * to find(), and turns the Result into a string or counts that a table row can hold. Matches
 * number their lines with the scrolled off lines included, so the tests convert with
 * linesScrolledOff(), and negative rows lie in the scrollback. Small tables check places and
 * texts, large outputs check the limits and their flags, and columnsOn() is given the matches that
 * find() returned.
 */
#include "terminal/terminalscreen.h"
#include "terminal/terminalsearch.h"

#include <QtTest>

namespace {

// Matches as "line,column-line,column" boundaries in the screen's line numbering, joined with
// spaces, each followed by the text a stream selection of it takes.
QString described(const TerminalScreen &screen, const TerminalSearch::Result &result)
{
    QStringList parts;
    // Taking the offset away makes the first screen row 0 and the scrollback negative. The dash
    // before the end then meets a minus sign, as in "-2,0--2,2".
    const qint64 offset = screen.linesScrolledOff();
    for (const TerminalSearch::Match &match : result.matches) {
        // The end is exclusive and goes into the selection unchanged, so a match whose end is off
        // by a cell shows up in the text as well as in the numbers.
        const TerminalSelection selection(TerminalSelection::Mode::Stream, match.start, match.end);
        parts << QStringLiteral("%1,%2-%3,%4=%5")
                     .arg(match.start.line - offset)
                     .arg(match.start.column)
                     .arg(match.end.line - offset)
                     .arg(match.end.column)
                     .arg(selection.text(screen.grid()));
    }
    return parts.join(QLatin1Char(' '));
}

// The two flags are plain bools side by side, so a call with them swapped still compiles: case
// comes first, the kind of pattern second.
TerminalSearch::Query query(const QString &pattern, bool caseSensitive, bool regular)
{
    TerminalSearch::Query query;
    query.pattern = pattern;
    query.caseSensitive = caseSensitive;
    query.regularExpression = regular;
    return query;
}

} // namespace

// What the search finds on the grid and where, and that no pattern or text makes it unbounded.
class tst_TerminalSearch : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void bounds_data();
    void bounds();
    void farUpTheScrollback();
    void columnsOn_data();
    void columnsOn();
};

void tst_TerminalSearch::matches_data()
{
    // QFETCH looks columns up by name and type at run time. A renamed column or a changed type has
    // to be changed in matches() too.
    QTest::addColumn<QByteArray>("output"); // on a screen of 3 rows of 10 columns
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("regular");
    QTest::addColumn<QString>("found");
    QTest::addColumn<bool>("error");

    // Plain text.
    QTest::newRow("plain: every match on a line")
        << QByteArray("one two on") << "on" << false << false << "0,0-0,2=on 0,8-0,10=on" << false;
    QTest::newRow("plain: any case by default")
        << QByteArray("One ONE x") << "one" << false << false << "0,0-0,3=One 0,4-0,7=ONE"
        << false;
    QTest::newRow("plain: the case when asked")
        << QByteArray("One ONE one") << "ONE" << true << false << "0,4-0,7=ONE" << false;
    // Read as a regular expression the dot would also match "abc" at column 0, so the single match
    // at 4 proves that the pattern was quoted.
    QTest::newRow("plain: a regular expression's characters are themselves")
        << QByteArray("abc a.c") << "a.c" << false << false << "0,4-0,7=a.c" << false;
    // The search goes on from the end of a match: 0-2, then 2-4. Going on from the next character
    // would also give 1-3.
    QTest::newRow("plain: matches do not overlap")
        << QByteArray("aaaa") << "aa" << false << false << "0,0-0,2=aa 0,2-0,4=aa" << false;
    // Five lines on three rows push two into the scrollback, so the three "ab" lie on lines -2, 0
    // and 2.
    QTest::newRow("plain: in the scrollback and on the screen")
        << QByteArray("ab\r\ncd\r\nab\r\nef\r\nab") << "ab" << false << false
        << "-2,0--2,2=ab 0,0-0,2=ab 2,0-2,2=ab" << false;
    QTest::newRow("plain: no match")
        << QByteArray("one two") << "three" << false << false << "" << false;
    QTest::newRow("plain: the empty pattern finds nothing")
        << QByteArray("one two") << "" << false << false << "" << false;
    // The cells after "ab" were not written, so they must not be searched as if they held spaces.
    QTest::newRow("plain: not into the cells after a line's end")
        << QByteArray("ab\r\ncd") << "b " << false << false << "" << false;

    // Over the rows the terminal wrapped a line on, and not over a line break.
    QTest::newRow("wrapped: plain text over a row's end")
        << QByteArray("0123456789ABCDEF") << "89AB" << false << false << "0,8-1,2=89AB" << false;
    // The 23 characters fill rows 0 and 1 and three cells of row 2. The greedy pattern runs from
    // column 7 to the y in column 1 of row 2, and its text has no line breaks.
    QTest::newRow("wrapped: a regular expression over two row ends")
        << QByteArray("0123456789ABCDEFGHIJxyz") << "7.*y" << false << true
        << "0,7-2,2=789ABCDEFGHIJxy" << false;
    QTest::newRow("wrapped: from the scrollback onto the screen")
        << QByteArray("x\r\n0123456789AB\r\nc\r\nd") << "9A" << false << false
        << "-1,9-0,1=9A" << false;
    QTest::newRow("line break: no match over it")
        << QByteArray("abc\r\ndef") << "cd" << false << false << "" << false;
    // The end of line anchor has to hold before each line break, not just at the end of everything
    // on the grid.
    QTest::newRow("line break: a pattern's end of line is the line's")
        << QByteArray("abc\r\ndef") << "c$" << false << true << "0,2-0,3=c" << false;

    // Wide characters are one character in two cells, marks go with their cell.
    QTest::newRow("wide: a match that ends on one takes both its cells")
        << QByteArray("ab\xe6\x97\xa5\xe6\x9c\xac" "cd") << "b\u65e5" << false << false
        << "0,1-0,4=b\u65e5" << false;
    // The cells are a 0, b 1, the wide characters 2-3 and 4-5, c 6. The match covers two
    // characters but three cells, 4 up to 7.
    QTest::newRow("wide: a match that starts on one")
        << QByteArray("ab\xe6\x97\xa5\xe6\x9c\xac" "cd") << "\u672cc" << false << false
        << "0,4-0,7=\u672cc" << false;
    QTest::newRow("wide: one character to a regular expression's dot")
        << QByteArray("a\xe6\x97\xa5" "b") << "a.b" << false << true << "0,0-0,4=a\u65e5b"
        << false;
    // The wide character does not fit into column 9 alone and moves to row 1. The cell it leaves
    // empty must not come between the two characters of the match.
    QTest::newRow("wide: wrapped to the next row whole")
        << QByteArray("012345678\xe6\x97\xa5") << "8\u65e5" << false << false
        << "0,8-1,2=8\u65e5" << false;
    // This character takes two UTF-16 units in a QString, so positions in the searched text cannot
    // be used as columns.
    QTest::newRow("wide: beyond the basic plane")
        << QByteArray("a\xf0\x9f\x98\x80" "b") << "\U0001F600b" << false << false
        << "0,1-0,4=\U0001F600b" << false;
    // The pattern has three characters, but the letter and its mark share column 3, so with the
    // space the match ends at 5.
    QTest::newRow("marks: with the letter they are on")
        << QByteArray("cafe\xcc\x81 x") << "e\u0301 " << false << false << "0,3-0,5=e\u0301 "
        << false;

    // Regular expressions.
    QTest::newRow("regex: a class")
        << QByteArray("a two too") << "t[wo]+" << false << true << "0,2-0,5=two 0,6-0,9=too"
        << false;
    QTest::newRow("regex: any case by default")
        << QByteArray("Two tWO") << "two" << false << true << "0,0-0,3=Two 0,4-0,7=tWO" << false;
    QTest::newRow("regex: the case when asked")
        << QByteArray("Two two") << "two" << true << true << "0,4-0,7=two" << false;
    QTest::newRow("regex: alternatives")
        << QByteArray("one two") << "one|two" << false << true << "0,0-0,3=one 0,4-0,7=two"
        << false;
    // Wrapping the pattern in a capturing group would make \1 mean that outer group and break the
    // match of "oo".
    QTest::newRow("regex: back references keep their numbers")
        << QByteArray("book") << "(o)\\1" << false << true << "0,1-0,3=oo" << false;
    // An open \Q quotes up to the end of the pattern, so anything the search appended would be
    // quoted along with it.
    QTest::newRow("regex: an open quote")
        << QByteArray("abc a.c") << "\\Qa.c" << false << true << "0,4-0,7=a.c" << false;
    QTest::newRow("regex: letters beyond ASCII are word characters")
        << QByteArray("caf\xc3\xa9!") << "\\w+" << false << true << "0,0-0,4=caf\u00e9" << false;
    QTest::newRow("regex: empty matches are no matches")
        << QByteArray("abc") << "x*" << false << true << "" << false;
    // The expression also matches nothing before a and after b. Those empty matches are skipped,
    // and the search still moves on to find the b.
    QTest::newRow("regex: empty matches up to the end")
        << QByteArray("abc") << "b*" << false << true << "0,1-0,2=b" << false;
    QTest::newRow("regex: not valid")
        << QByteArray("abc") << "(ab" << false << true << "" << true;
    // Put between parentheses this becomes "(a)|(b)", which is valid. The error shows that the
    // pattern is judged as the user typed it.
    QTest::newRow("regex: not valid, closing the group it is searched in")
        << QByteArray("abc") << "a)|(b" << false << true << "" << true;
    // The backslash would escape a closing parenthesis put after it, so this too is an error of
    // the pattern alone.
    QTest::newRow("regex: a trailing backslash")
        << QByteArray("a\\") << "a\\" << false << true << "" << true;
}

void tst_TerminalSearch::matches()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, regular);
    QFETCH(QString, found);
    QFETCH(bool, error);
    TerminalScreen screen(3, 10);
    screen.write(output);
    const TerminalSearch::Result result =
        TerminalSearch::find(screen.grid(), query(pattern, caseSensitive, regular));
    QCOMPARE(described(screen, result), found);
    // The error text must be empty exactly when the row expects no error; the text itself is not
    // compared, just shown on failure.
    QVERIFY2(result.error.isEmpty() != error, qPrintable(result.error));
    QCOMPARE(result.limitedLines, 0);
    QVERIFY(!result.tooManyMatches && !result.stoppedEarly && !result.splitLines);
}

void tst_TerminalSearch::bounds_data()
{
    QTest::addColumn<QByteArray>("output"); // on a screen of 24 rows of 200 columns
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("matches");
    QTest::addColumn<int>("limitedLines");
    QTest::addColumn<bool>("stoppedEarly");
    QTest::addColumn<bool>("tooManyMatches");
    QTest::addColumn<bool>("splitLines");

    // A pattern that would backtrack for ages on each line of a's that ends in b.
    QByteArray backtracking;
    // A run of 60 a's can be divided among the nested groups in 2^59 ways, and the b before the
    // line's end makes each of them fail.
    for (int i = 0; i < 2000; ++i)
        backtracking += QByteArray(60, 'a') + "b\r\n";
    QTest::newRow("backtracking on every line: stops after a few")
        << backtracking << "(a+)+$" << 0 << TerminalSearch::MaximumLimitedLines << true << false
        << false;
    // Two lines run into the limit and count as limited, while "aaa" and "aa" still give their
    // matches. Two such lines are too few to end the whole search.
    QTest::newRow("backtracking on a few lines: the others still searched")
        << QByteArray(60, 'a') + "b\r\naaa\r\n" + QByteArray(60, 'a') + "b\r\naa" << "(a+)+$"
        << 2 << 2 << false << false << false;
    // Every character of 600 lines is a match.
    QByteArrayList lines;
    // Lines of 199 characters stay one short of the 200 columns, so none wraps. Together they hold
    // 119,400 matches.
    for (int i = 0; i < 600; ++i)
        lines << QByteArray(199, 'x');
    QTest::newRow("too many matches: the newest kept")
        << lines.join("\r\n") << "x" << TerminalSearch::MaximumMatches << 0 << false << true
        << false;
    // Joined without separators the lines form one wrapped line of 119,400 characters, exactly 597
    // rows, and the needle starts the next row.
    QTest::newRow("a line longer than a piece: searched in pieces")
        << lines.join() + "needle" << "needle" << 1 << 0 << false << false << true;
    // Pieces are cut after the row that reaches MaximumSubject characters.
    const int cut = (TerminalSearch::MaximumSubject + 199) / 200 * 200;
    QByteArray acrossCut = lines.join();
    // The first "ab" has its a in the last cell before the cut and its b in the first cell after
    // it, so neither piece holds both. The second, 100 cells on, lies within one piece and is the
    // one match expected.
    acrossCut[cut - 1] = 'a';
    acrossCut[cut] = 'b';
    acrossCut[cut + 100] = 'a';
    acrossCut[cut + 101] = 'b';
    QTest::newRow("a line longer than a piece: no match over a cut")
        << acrossCut << "ab" << 1 << 0 << false << false << true;
}

void tst_TerminalSearch::bounds()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, pattern);
    QFETCH(int, matches);
    QFETCH(int, limitedLines);
    QFETCH(bool, stoppedEarly);
    QFETCH(bool, tooManyMatches);
    QFETCH(bool, splitLines);
    TerminalScreen screen(24, 200);
    screen.write(output);
    const TerminalSearch::Result result =
        TerminalSearch::find(screen.grid(), query(pattern, false, true));
    QCOMPARE(int(result.matches.size()), matches);
    QCOMPARE(result.stoppedEarly, stoppedEarly);
    QCOMPARE(result.limitedLines, limitedLines);
    QCOMPARE(result.tooManyMatches, tooManyMatches);
    QCOMPARE(result.splitLines, splitLines);
    if (tooManyMatches) {
        // The bottom row's last cell is the newest match.
        const TerminalSearch::Match &newest = result.matches.back();
        // Matches run from the oldest to the newest. The output ends without a line break, so the
        // cursor is still on the row of the last x.
        QCOMPARE(newest.end.line, screen.linesScrolledOff() + screen.cursor().y());
    }
}

// A word written 9,000 lines before the bottom, in a scrollback of 10,000.
void tst_TerminalSearch::farUpTheScrollback()
{
    TerminalScreen screen(24, 80);
    // With its line break the needle's line is followed by 9,000 more, which leaves the cursor on
    // the 9,001st row below it. On 24 rows that is 23 - 9001, line -8978.
    QByteArray output = "the needle here\r\n";
    for (int i = 0; i < 9000; ++i)
        output += "line " + QByteArray::number(i) + "\r\n";
    screen.write(output);
    for (const bool regular : {false, true}) {
        const TerminalSearch::Result result =
            TerminalSearch::find(screen.grid(), query(QStringLiteral("NEEDLE"), false, regular));
        QCOMPARE(described(screen, result),
                 QStringLiteral("%1,4-%1,10=needle").arg(screen.cursor().y() - 9001));
    }
}

void tst_TerminalSearch::columnsOn_data()
{
    QTest::addColumn<int>("line"); // on the screen of 3 rows of 10 columns
    QTest::addColumn<QString>("columns");

    // "ab" twice on the first row, and once from its end onto the second.
    QTest::newRow("two matches and the start of one") << 0 << "0-2 3-5 9-10";
    // The third "ab" starts in column 9, the last one, so the first row's range stops at the
    // width, 10, and the second row gets 0-1.
    QTest::newRow("the end of a match from the row before") << 1 << "0-1";
    QTest::newRow("no match") << 2 << "";
}

// The columns a line's matches cover, as the view highlights them.
void tst_TerminalSearch::columnsOn()
{
    QFETCH(int, line);
    QFETCH(QString, columns);
    TerminalScreen screen(3, 10);
    screen.write("ab0ab5678abxyz\r\nxyz");
    const TerminalSearch::Result result =
        TerminalSearch::find(screen.grid(), query(QStringLiteral("ab"), false, false));
    QStringList covered;
    // columnsOn() wants the line in the numbering of the matches, so the offset is added back. Its
    // ranges leave out their second column, as matches do.
    for (const QPair<int, int> &range : TerminalSearch::columnsOn(
             result.matches, screen.linesScrolledOff() + line, screen.columns()))
        covered << QStringLiteral("%1-%2").arg(range.first).arg(range.second);
    QCOMPARE(covered.join(QLatin1Char(' ')), columns);
}

// The search needs no window system, so a core application will do. The moc output is included
// because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(tst_TerminalSearch)
#include "tst_terminalsearch.moc"
