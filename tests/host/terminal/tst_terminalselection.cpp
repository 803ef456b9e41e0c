#include "terminal/terminalscreen.h"
#include "terminal/terminalselection.h"

#include <QtTest>

namespace {

// A 3x10 terminal whose output went on into the scrollback. By line:
//   -3 "one two"
//   -2 "0123456789"   the program's second line, wrapped over three rows
//   -1 "ABCDEFGHIJ"
//    0 "xyz"
//    1 "café a-b"
//    2 "last 日本"     two wide characters, in columns 5-6 and 7-8
const QByteArray Output =
    "one two\r\n0123456789ABCDEFGHIJxyz\r\ncaf\xc3\xa9 a-b\r\nlast \xe6\x97\xa5\xe6\x9c\xac";

enum Kind { Stream, Rect, Word, Line, Words, Lines };

} // namespace

// What each kind of selection takes of the cells, the scrollback and wrapped lines included.
class tst_TerminalSelection : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void writtenText_data();
    void writtenText();
    void touchesLines_data();
    void touchesLines();
};

void tst_TerminalSelection::kinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPoint>("from"); // (column, line); the clicked cell of a word or a line
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("text");

    const QPoint none;
    QTest::newRow("stream within a line") << int(Stream) << QPoint(4, -3) << QPoint(7, -3) << "two";
    QTest::newRow("stream from its end back to its start")
        << int(Stream) << QPoint(7, -3) << QPoint(4, -3) << "two";
    QTest::newRow("stream over a line break")
        << int(Stream) << QPoint(4, -3) << QPoint(3, -2) << "two\n012";
    QTest::newRow("stream over wrapped rows: no break")
        << int(Stream) << QPoint(5, -2) << QPoint(2, 0) << "56789ABCDEFGHIJxy";
    QTest::newRow("stream past a line's end: no blanks after it")
        << int(Stream) << QPoint(1, 0) << QPoint(2, 1) << "yz\nca";
    QTest::newRow("stream past its last line's end: the line break too")
        << int(Stream) << QPoint(4, -3) << QPoint(9, -3) << "two\n";
    QTest::newRow("stream to the end of a wrapped row: no break")
        << int(Stream) << QPoint(8, -2) << QPoint(10, -2) << "89";
    QTest::newRow("stream from lines that left the scrollback")
        << int(Stream) << QPoint(0, -40) << QPoint(3, -3) << "one";
    QTest::newRow("empty stream") << int(Stream) << QPoint(3, 1) << QPoint(3, 1) << "";

    QTest::newRow("rectangle: the same columns on every line")
        << int(Rect) << QPoint(3, 0) << QPoint(1, -2) << "12\nBC\nyz";

    QTest::newRow("word from its middle") << int(Word) << QPoint(5, -3) << none << "two";
    QTest::newRow("word from its first cell") << int(Word) << QPoint(4, -3) << none << "two";
    QTest::newRow("word from its last cell") << int(Word) << QPoint(6, -3) << none << "two";
    QTest::newRow("word of accented letters") << int(Word) << QPoint(1, 1) << none << "café";
    QTest::newRow("word ends at punctuation") << int(Word) << QPoint(5, 1) << none << "a";
    QTest::newRow("no word on a blank") << int(Word) << QPoint(3, -3) << none << "";
    QTest::newRow("no word on punctuation") << int(Word) << QPoint(6, 1) << none << "";
    QTest::newRow("no word past the line's end") << int(Word) << QPoint(9, 0) << none << "";
    const QString wide = QStringLiteral("\u65e5\u672c");
    QTest::newRow("word of wide characters from a left half")
        << int(Word) << QPoint(5, 2) << none << wide;
    QTest::newRow("word of wide characters from a right half")
        << int(Word) << QPoint(6, 2) << none << wide;
    QTest::newRow("word of wide characters from the last right half")
        << int(Word) << QPoint(8, 2) << none << wide;

    // A line's break is part of it, as in xterm.
    QTest::newRow("line as written") << int(Line) << QPoint(5, -3) << none << "one two\n";
    QTest::newRow("line wrapped from the scrollback onto the first row")
        << int(Line) << QPoint(0, 0) << none << "0123456789ABCDEFGHIJxyz\n";
    QTest::newRow("line wrapped, from its middle row")
        << int(Line) << QPoint(3, -1) << none << "0123456789ABCDEFGHIJxyz\n";
    QTest::newRow("line wrapped, from its first row")
        << int(Line) << QPoint(8, -2) << none << "0123456789ABCDEFGHIJxyz\n";
    QTest::newRow("line after a wrapped one: itself only")
        << int(Line) << QPoint(2, 1) << none << "café a-b\n";
    QTest::newRow("last line") << int(Line) << QPoint(9, 2) << none << "last \u65e5\u672c\n";

    // A drag from a word or a line (from) to a cell (to) takes every word or line between.
    QTest::newRow("words: on to a later word")
        << int(Words) << QPoint(1, -3) << QPoint(5, -3) << "one two";
    QTest::newRow("words: back to an earlier line's word, over wrapped rows")
        << int(Words) << QPoint(1, 1) << QPoint(5, -3)
        << "two\n0123456789ABCDEFGHIJxyz\ncaf\u00e9";
    QTest::newRow("words: within the word: the word alone")
        << int(Words) << QPoint(6, -3) << QPoint(4, -3) << "two";
    QTest::newRow("words: on to a wide character's right half: the wide word whole")
        << int(Words) << QPoint(1, 2) << QPoint(8, 2) << "last \u65e5\u672c";
    QTest::newRow("lines: down onto a wrapped line: all its rows")
        << int(Lines) << QPoint(0, -3) << QPoint(3, -1) << "one two\n0123456789ABCDEFGHIJxyz\n";
    QTest::newRow("lines: up from the last line")
        << int(Lines) << QPoint(2, 2) << QPoint(1, 1) << "caf\u00e9 a-b\nlast \u65e5\u672c\n";
    QTest::newRow("lines: up from a wrapped line's last row, within it")
        << int(Lines) << QPoint(5, 0) << QPoint(0, -2) << "0123456789ABCDEFGHIJxyz\n";
}

void tst_TerminalSelection::kinds()
{
    QFETCH(int, kind);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, text);
    TerminalScreen screen(3, 10);
    screen.write(Output);
    QCOMPARE(screen.scrollbackLines(), 3);
    const qint64 offset = screen.linesScrolledOff();
    TerminalSelection selection;
    switch (Kind(kind)) {
    case Stream:
    case Rect:
        selection = TerminalSelection(kind == Stream ? TerminalSelection::Mode::Stream
                                                     : TerminalSelection::Mode::Rect,
                                      {offset + from.y(), from.x()}, {offset + to.y(), to.x()});
        break;
    case Word:
        selection = TerminalSelection::word(screen.grid(), offset + from.y(), from.x());
        break;
    case Line:
        selection = TerminalSelection::line(screen.grid(), offset + from.y());
        break;
    case Words:
        selection = TerminalSelection::spanning(
            TerminalSelection::word(screen.grid(), offset + from.y(), from.x()),
            TerminalSelection::word(screen.grid(), offset + to.y(), to.x()));
        break;
    case Lines:
        selection = TerminalSelection::spanning(
            TerminalSelection::line(screen.grid(), offset + from.y()),
            TerminalSelection::line(screen.grid(), offset + to.y()));
        break;
    }
    QCOMPARE(selection.text(screen.grid()), text);
    QCOMPARE(selection.isEmpty(), text.isEmpty());
}

void tst_TerminalSelection::writtenText_data()
{
    QTest::addColumn<QByteArray>("output"); // on a screen of one line of ten columns
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPoint>("from"); // (column, line 0)
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("text");

    // As xterm's selection: what the program wrote, spaces too, not what it erased.
    QTest::newRow("spaces written at the end: kept")
        << QByteArray("ab  ") << int(Stream) << QPoint(0, 0) << QPoint(4, 0) << "ab  ";
    QTest::newRow("spaces written at the end, selected past them: and the break")
        << QByteArray("ab  ") << int(Stream) << QPoint(0, 0) << QPoint(9, 0) << "ab  \n";
    QTest::newRow("erased after the text: left out")
        << QByteArray("abcd\x1b[2D\x1b[K") << int(Stream) << QPoint(0, 0) << QPoint(9, 0)
        << "ab\n";
    QTest::newRow("erased with a colour: left out")
        << QByteArray("ab\x1b[44m\x1b[K\x1b[m") << int(Stream) << QPoint(0, 0) << QPoint(9, 0)
        << "ab\n";
    QTest::newRow("tabbed over, inside the text: spaces")
        << QByteArray("a\tb") << int(Stream) << QPoint(0, 0) << QPoint(10, 0)
        << "a       b\n";
    QTest::newRow("tabbed over at the end: left out")
        << QByteArray("a\t") << int(Stream) << QPoint(0, 0) << QPoint(10, 0) << "a\n";
    QTest::newRow("rectangle: spaces kept, no break")
        << QByteArray("ab  ") << int(Rect) << QPoint(0, 0) << QPoint(9, 0) << "ab  ";
    QTest::newRow("concealed text: blanks, as xterm copies it")
        << QByteArray("a\x1b[8mb\xcc\x81\xe4\xb8\xad\x1b[28mc") << int(Stream) << QPoint(0, 0)
        << QPoint(9, 0) << "a  c\n";
    QTest::newRow("concealed text at the end: blanks kept")
        << QByteArray("a\x1b[8mbc") << int(Rect) << QPoint(0, 0) << QPoint(9, 0) << "a  ";
    QTest::newRow("line: spaces kept, and the break")
        << QByteArray("ab  ") << int(Line) << QPoint(1, 0) << QPoint() << "ab  \n";
    QTest::newRow("line filling its row to the last column: and the break")
        << QByteArray("0123456789") << int(Line) << QPoint(4, 0) << QPoint() << "0123456789\n";
    // As a match the search found there ends: its text alone.
    QTest::newRow("stream to the end of a row the text fills: no break")
        << QByteArray("0123456789") << int(Stream) << QPoint(2, 0) << QPoint(10, 0)
        << "23456789";
    QTest::newRow("stream to the last cell of a row the text fills: no break")
        << QByteArray("0123456789") << int(Stream) << QPoint(2, 0) << QPoint(9, 0)
        << "2345678";
}

void tst_TerminalSelection::writtenText()
{
    QFETCH(QByteArray, output);
    QFETCH(int, kind);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, text);
    TerminalScreen screen(1, 10);
    screen.write(output);
    const qint64 line = screen.linesScrolledOff();
    const TerminalSelection selection =
        kind == Line ? TerminalSelection::line(screen.grid(), line)
                     : TerminalSelection(kind == Stream ? TerminalSelection::Mode::Stream
                                                        : TerminalSelection::Mode::Rect,
                                         {line, from.x()}, {line, to.x()});
    QCOMPARE(selection.text(screen.grid()), text);
}

void tst_TerminalSelection::touchesLines_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QPoint>("lines"); // from the anchor's line to the extent's
    QTest::addColumn<QPoint>("changed"); // the first and the last line output changed
    QTest::addColumn<bool>("touches");

    const int stream = int(TerminalSelection::Mode::Stream);
    const int rect = int(TerminalSelection::Mode::Rect);
    QTest::newRow("above") << stream << QPoint(3, 5) << QPoint(0, 2) << false;
    QTest::newRow("below") << stream << QPoint(3, 5) << QPoint(6, 9) << false;
    QTest::newRow("its first line") << stream << QPoint(3, 5) << QPoint(0, 3) << true;
    QTest::newRow("its last line") << stream << QPoint(3, 5) << QPoint(5, 9) << true;
    QTest::newRow("inside") << stream << QPoint(3, 5) << QPoint(4, 4) << true;
    QTest::newRow("around it") << stream << QPoint(3, 5) << QPoint(0, 9) << true;
    QTest::newRow("ends the other way round") << stream << QPoint(5, 3) << QPoint(4, 4) << true;
    QTest::newRow("a rectangle") << rect << QPoint(3, 5) << QPoint(5, 5) << true;
    QTest::newRow("nothing selected") << int(TerminalSelection::Mode::None) << QPoint(3, 5)
                                      << QPoint(4, 4) << false;
}

// Whether output over lines leaves the selection: the screen clears it when it does not.
void tst_TerminalSelection::touchesLines()
{
    QFETCH(int, mode);
    QFETCH(QPoint, lines);
    QFETCH(QPoint, changed);
    QFETCH(bool, touches);
    const TerminalSelection selection(TerminalSelection::Mode(mode), {lines.x(), 2},
                                      {lines.y(), 6});
    QCOMPARE(selection.touchesLines(changed.x(), changed.y()), touches);
}

QTEST_MAIN(tst_TerminalSelection)
#include "tst_terminalselection.moc"
