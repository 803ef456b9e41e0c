#include "terminal/terminalscreen.h"
#include "terminal/terminalselection.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

// The screen alone: a program's output parsed into cells, scrollback and modes.
class tst_TerminalScreen : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void attributes_data();
    void attributes();
    void wideAndCombining();
    void modes_data();
    void modes();
    void alternateScreenKeepsScrollback();
    void switchingScreensClearsTheSelection_data();
    void switchingScreensClearsTheSelection();
    void fullResetLeavesTheAlternateScreen();
    void scrollbackIsCapped();
    void randomOutputStaysBounded();
    void resizeKeepsText();
    void wrappedLines_data();
    void wrappedLines();
    void resizeKeepsTheCursorsLine_data();
    void resizeKeepsTheCursorsLine();
    void pasteBytes_data();
    void pasteBytes();
    void repliesGoToTheProgram_data();
    void repliesGoToTheProgram();
};

void tst_TerminalScreen::text_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QStringList>("lines"); // the first lines of the screen
    QTest::addColumn<QPoint>("cursor");

    QTest::newRow("plain lines")
        << QList<QByteArray>{"one\r\ntwo"} << QStringList{"one", "two"} << QPoint(3, 1);
    QTest::newRow("a sequence split across writes")
        << QList<QByteArray>{"ab\x1b[", "1;", "5Hc"} << QStringList{"ab  c"} << QPoint(5, 0);
    QTest::newRow("UTF-8 split across writes")
        << QList<QByteArray>{"caf\xc3", "\xa9"} << QStringList{"caf\xc3\xa9"} << QPoint(4, 0);
    QTest::newRow("a wide character split three ways")
        << QList<QByteArray>{"\xe4", "\xb8", "\xad!"} << QStringList{"\xe4\xb8\xad!"}
        << QPoint(3, 0);
    QTest::newRow("erase to the end of the line")
        << QList<QByteArray>{"abcdef\r\x1b[3C\x1b[K"} << QStringList{"abc"} << QPoint(3, 0);
    QTest::newRow("insert a line in a scrolling region")
        << QList<QByteArray>{"1\r\n2\r\n3\x1b[1;2r\x1b[1;1H\x1b[L\x1b[r"}
        << QStringList{"", "1", "3"} << QPoint(0, 0);
    QTest::newRow("delete characters")
        << QList<QByteArray>{"abcdef\r\x1b[2P"} << QStringList{"cdef"} << QPoint(0, 0);
}

void tst_TerminalScreen::text()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QStringList, lines);
    QFETCH(QPoint, cursor);
    TerminalScreen screen(5, 20);
    for (const QByteArray &bytes : writes)
        screen.write(bytes);
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(screen.text(i, 0, 20), lines.at(i));
    QCOMPARE(screen.cursor(), cursor);
}

void tst_TerminalScreen::attributes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<TerminalScreen::Rgb>("foreground");
    QTest::addColumn<TerminalScreen::Rgb>("background");

    TerminalScreen reference(1, 1);
    const TerminalScreen::Rgb fg = reference.defaultForeground();
    const TerminalScreen::Rgb bg = reference.defaultBackground();
    TerminalScreen::Colour red;
    red.kind = TerminalScreen::Colour::Indexed;
    red.red = 1;
    TerminalScreen::Colour green;
    green.kind = TerminalScreen::Colour::Indexed;
    green.red = 2;
    TerminalScreen::Colour cube;
    cube.kind = TerminalScreen::Colour::Indexed;
    cube.red = 196;
    QTest::newRow("default") << QByteArray("x") << 0 << fg << bg;
    QTest::newRow("16 colours") << QByteArray("\x1b[31;42mx") << 0 << reference.rgb(red, true)
                                << reference.rgb(green, false);
    QTest::newRow("256 colours") << QByteArray("\x1b[38;5;196mx") << 0
                                 << reference.rgb(cube, true) << bg;
    QTest::newRow("true colour") << QByteArray("\x1b[38;2;1;2;3;48;2;250;251;252mx") << 0
                                 << TerminalScreen::rgbOf(1, 2, 3) << TerminalScreen::rgbOf(250, 251, 252);
    QTest::newRow("bold, italic, underline, reverse")
        << QByteArray("\x1b[1;3;4;7mx") << int(TerminalScreen::Bold | TerminalScreen::Italic
                                              | TerminalScreen::Underline | TerminalScreen::Reverse)
        << fg << bg;
    QTest::newRow("reset") << QByteArray("\x1b[1;31m\x1b[0mx") << 0 << fg << bg;
}

void tst_TerminalScreen::attributes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, attributes);
    QFETCH(TerminalScreen::Rgb, foreground);
    QFETCH(TerminalScreen::Rgb, background);
    TerminalScreen screen(2, 10);
    screen.write(bytes);
    const TerminalScreen::Cell cell = screen.cell(0, 0);
    QCOMPARE(cell.ch, char32_t(U'x'));
    QCOMPARE(int(cell.attributes), attributes);
    QCOMPARE(screen.rgb(cell.foreground, true), foreground);
    QCOMPARE(screen.rgb(cell.background, false), background);
}

void tst_TerminalScreen::wideAndCombining()
{
    TerminalScreen screen(2, 10);
    screen.write(QByteArray("\xe4\xb8\xad" "e\xcc\x81!"));
    QVERIFY(screen.cell(0, 0).wide);
    QCOMPARE(screen.cell(0, 1).ch, TerminalScreen::WideTail);
    QCOMPARE(screen.cell(0, 2).ch, char32_t(U'e'));
    QCOMPARE(screen.cell(0, 2).combining, char32_t(0x301));
    QCOMPARE(screen.text(0, 0, 10), QString::fromUtf8("\xe4\xb8\xad" "e\xcc\x81!"));
    QCOMPARE(screen.cursor(), QPoint(4, 0));
}

void tst_TerminalScreen::modes_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<bool>("mouse");
    QTest::addColumn<bool>("bracketed");
    QTest::addColumn<QString>("title");

    QTest::newRow("nothing") << QList<QByteArray>{"text"} << false << false << QString();
    QTest::newRow("mouse click reports") << QList<QByteArray>{"\x1b[?1000h"} << true << false
                                         << QString();
    QTest::newRow("mouse reports on, then off")
        << QList<QByteArray>{"\x1b[?1002h\x1b[?1006h", "\x1b[?1002l"} << false << false << QString();
    QTest::newRow("bracketed paste") << QList<QByteArray>{"\x1b[?2004h"} << false << true
                                     << QString();
    QTest::newRow("bracketed paste split across writes")
        << QList<QByteArray>{"a\x1b", "[?20", "04", "h"} << false << true << QString();
    QTest::newRow("bracketed paste among other modes")
        << QList<QByteArray>{"\x1b[?1000;2004;1006h"} << true << true << QString();
    QTest::newRow("bracketed paste off") << QList<QByteArray>{"\x1b[?2004h\x1b[?2004l"} << false
                                         << false << QString();
    QTest::newRow("a full reset ends bracketed paste")
        << QList<QByteArray>{"\x1b[?2004h", "\x1b" "c"} << false << false << QString();
    QTest::newRow("a full reset ends mouse reports")
        << QList<QByteArray>{"\x1b[?1002h\x1b[?1006h", "\x1b" "c"} << false << false << QString();
    QTest::newRow("mouse reports asked for after a full reset in the same write")
        << QList<QByteArray>{"\x1b[?1000h\x1b" "c\x1b[?1000h"} << true << false << QString();
    QTest::newRow("2004 without the private marker is another mode")
        << QList<QByteArray>{"\x1b[2004h"} << false << false << QString();
    QTest::newRow("2004 inside a title is text")
        << QList<QByteArray>{"\x1b]2;[?2004h\x07"} << false << false << QStringLiteral("[?2004h");
    QTest::newRow("title by OSC 0, split")
        << QList<QByteArray>{"\x1b]0;my ti", "tle\x1b\\"} << false << false
        << QStringLiteral("my title");
    QTest::newRow("title split at its end")
        << QList<QByteArray>{"\x1b]2;my title\x1b", "\\"} << false << false
        << QStringLiteral("my title");
    QTest::newRow("title ended by BEL, split three ways")
        << QList<QByteArray>{"\x1b", "]2;a", "b\x07"} << false << false << QStringLiteral("ab");
}

void tst_TerminalScreen::modes()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(bool, mouse);
    QFETCH(bool, bracketed);
    QFETCH(QString, title);
    TerminalScreen screen(5, 20);
    QSignalSpy titles(&screen, &TerminalScreen::titleChanged);
    for (const QByteArray &bytes : writes)
        screen.write(bytes);
    QCOMPARE(screen.mouseReporting(), mouse);
    QCOMPARE(screen.bracketedPaste(), bracketed);
    QCOMPARE(screen.title(), title);
    QCOMPARE(titles.count(), title.isEmpty() ? 0 : 1);
}

void tst_TerminalScreen::alternateScreenKeepsScrollback()
{
    TerminalScreen screen(3, 10);
    screen.write(QByteArray("a\r\nb\r\nc\r\nd"));
    QCOMPARE(screen.scrollbackLines(), 1);
    screen.write(QByteArray("\x1b[?1049h"));
    QVERIFY(screen.altScreen());
    QCOMPARE(screen.text(0, 0, 10), QString());
    screen.write(QByteArray("1\r\n2\r\n3\r\n4\r\n5"));
    QCOMPARE(screen.scrollbackLines(), 1);
    screen.write(QByteArray("\x1b[?1049l"));
    QVERIFY(!screen.altScreen());
    QCOMPARE(screen.text(-1, 0, 10), QStringLiteral("a"));
    QCOMPARE(screen.text(0, 0, 10), QStringLiteral("b"));
    QCOMPARE(screen.text(2, 0, 10), QStringLiteral("d"));
}

void tst_TerminalScreen::switchingScreensClearsTheSelection_data()
{
    QTest::addColumn<QByteArray>("before"); // after a\r\nb\r\nc\r\nd, "a" in the scrollback
    QTest::addColumn<int>("line"); // selected whole
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("kept");

    const QByteArray none;
    const QByteArray enter("\x1b[?1049h");
    const QByteArray leave("\x1b[?1049l");
    QTest::newRow("entering the alternate screen") << none << 1 << enter << false;
    QTest::newRow("entering it, selected in the scrollback") << none << -1 << enter << false;
    QTest::newRow("leaving it") << enter + "vim" << 0 << leave << false;
    QTest::newRow("leaving it, selected in the scrollback") << enter << -1 << leave << false;
    QTest::newRow("entering by 47") << none << 1 << QByteArray("\x1b[?47h") << false;
    QTest::newRow("leaving by 1047") << QByteArray("\x1b[?1047hvim") << 0
                                     << QByteArray("\x1b[?1047l") << false;
    QTest::newRow("a full reset on the alternate screen") << enter << -1 << QByteArray("\x1b" "c")
                                                           << false;
    // No switch: the same screen is still shown.
    QTest::newRow("entering it again while on it") << enter + "vim" << 0 << enter << true;
    QTest::newRow("leaving it while on the primary") << none << 1 << leave << true;
}

// As in xterm: the selection was of the screen that is no longer shown.
void tst_TerminalScreen::switchingScreensClearsTheSelection()
{
    QFETCH(QByteArray, before);
    QFETCH(int, line);
    QFETCH(QByteArray, after);
    QFETCH(bool, kept);

    TerminalScreen screen(3, 10);
    screen.write(QByteArray("a\r\nb\r\nc\r\nd") + before);
    const qint64 selected = screen.linesScrolledOff() + line;
    screen.setSelection(TerminalSelection(TerminalSelection::Mode::Stream, {selected, 0},
                                          {selected, screen.columns()}));
    QVERIFY(!screen.selection().isEmpty());
    screen.write(after);
    QCOMPARE(!screen.selection().isEmpty(), kept);
}

// What a user types after a full-screen program died: the shell is back on a clear primary
// screen, with its scrollback, and the mouse is the terminal's again.
void tst_TerminalScreen::fullResetLeavesTheAlternateScreen()
{
    TerminalScreen screen(3, 10);
    screen.write(QByteArray("a\r\nb\r\nc\r\nd"));
    screen.write(QByteArray("\x1b[?1049h\x1b[?1002h\x1b[?1006hfull\r\nscreen"));
    QVERIFY(screen.altScreen());
    screen.write(QByteArray("$ reset\r\n\x1b" "c"));
    QVERIFY(!screen.altScreen());
    QVERIFY(!screen.mouseReporting());
    for (int line = 0; line < 3; ++line)
        QCOMPARE(screen.text(line, 0, 10), QString());
    QCOMPARE(screen.cursor(), QPoint(0, 0));
    screen.write(QByteArray("1\r\n2\r\n3\r\n4"));
    QCOMPARE(screen.scrollbackLines(), 2);
    QCOMPARE(screen.text(-1, 0, 10), QStringLiteral("1"));
    // A program that asks for reports later gets the encoding it asks for.
    screen.write(QByteArray("\x1b[?1000h"));
    QCOMPARE(screen.mouseBytes(0, 0, 1, true, 0), QByteArray("\x1b[M !!"));
}

void tst_TerminalScreen::scrollbackIsCapped()
{
    TerminalScreen screen(4, 20);
    QByteArray bytes;
    for (int i = 1; i <= 12000; ++i)
        bytes += QByteArray::number(i) + "\r\n";
    screen.write(bytes);
    QCOMPARE(screen.scrollbackLines(), TerminalScreen::ScrollbackLimit);
    QCOMPARE(screen.linesScrolledOff(), qint64(12000 - 3));
    QCOMPARE(screen.text(-1, 0, 20), QStringLiteral("11997"));
    QCOMPARE(screen.text(-TerminalScreen::ScrollbackLimit, 0, 20), QStringLiteral("1998"));
    QCOMPARE(screen.text(-TerminalScreen::ScrollbackLimit - 1, 0, 20), QString());
    int count = -1;
    QVERIFY(!screen.lineCells(-TerminalScreen::ScrollbackLimit - 1, &count));
    QCOMPARE(count, 0);
}

// Random bytes are data: whatever they hold, the screen stays consistent and its storage
// stays within the scrollback's lines of the screen's width.
void tst_TerminalScreen::randomOutputStaysBounded()
{
    TerminalScreen screen(24, 80);
    QRandomGenerator random(20261222);
    QByteArray chunk(64 * 1024, '\0');
    for (int round = 0; round < 64; ++round) {
        for (char &c : chunk)
            c = char(random.bounded(256));
        screen.write(chunk);
        if (round == 32)
            screen.resize(30, 100);
    }
    QVERIFY(screen.scrollbackLines() <= TerminalScreen::ScrollbackLimit);
    qint64 cells = 0;
    for (int line = -screen.scrollbackLines(); line < screen.rows(); ++line) {
        int count = 0;
        screen.lineCells(line, &count);
        QVERIFY(count <= 100);
        cells += count;
    }
    QVERIFY(cells <= qint64(TerminalScreen::ScrollbackLimit + screen.rows()) * 100);
    QVERIFY(screen.cursor().x() < screen.columns() && screen.cursor().y() < screen.rows());
    QVERIFY(screen.title().size() <= 256);
}

void tst_TerminalScreen::resizeKeepsText()
{
    TerminalScreen screen(4, 20);
    screen.write(QByteArray("one\r\ntwo\r\nthree\r\nfour"));
    screen.resize(2, 10);
    QCOMPARE(screen.text(0, 0, 10), QStringLiteral("three"));
    QCOMPARE(screen.text(1, 0, 10), QStringLiteral("four"));
    QCOMPARE(screen.text(-1, 0, 10), QStringLiteral("two"));
    QCOMPARE(screen.cursor(), QPoint(4, 1));
    screen.resize(4, 20);
    QCOMPARE(screen.text(0, 0, 10), QStringLiteral("one"));
    QCOMPARE(screen.text(3, 0, 10), QStringLiteral("four"));
    QCOMPARE(screen.scrollbackLines(), 0);
    QCOMPARE(screen.cursor(), QPoint(4, 3));
}

// Whatever the sizes on the way, the line the cursor was on stays the cursor's line: on the
// screen shown, and on the primary screen while a full-screen program has the alternate one.
void tst_TerminalScreen::resizeKeepsTheCursorsLine_data()
{
    QTest::addColumn<QByteArray>("before"); // on a 6x20 screen
    QTest::addColumn<QList<int>>("heights"); // resized to each in turn, on the alternate screen
    QTest::addColumn<bool>("alternate");
    QTest::addColumn<QStringList>("lines"); // after "X" was written, from the scrollback's top
    QTest::addColumn<QPoint>("cursor");

    const QByteArray four("p1\r\np2\r\np3\r\np4\r\n");
    QTest::newRow("lower on the alternate screen")
        << four << QList<int>{3} << true << QStringList{"p1", "p2", "p3", "p4", "X"} << QPoint(1, 2);
    QTest::newRow("lower and back on the alternate screen")
        << four << QList<int>{3, 6} << true << QStringList{"p1", "p2", "p3", "p4", "X"}
        << QPoint(1, 4);
    QTest::newRow("higher on the alternate screen")
        << four << QList<int>{9} << true << QStringList{"p1", "p2", "p3", "p4", "X"}
        << QPoint(1, 4);
    QTest::newRow("lower than the cursor's row, then higher, on the alternate screen")
        << four << QList<int>{2, 4, 8} << true << QStringList{"p1", "p2", "p3", "p4", "X"}
        << QPoint(1, 4);
    // Lines below the cursor are cut rather than the cursor's own line scrolled away.
    QTest::newRow("text below the cursor")
        << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nf\x1b[2;1H") << QList<int>{3} << false
        << QStringList{"a", "X", "c", "d"} << QPoint(1, 0);
}

void tst_TerminalScreen::resizeKeepsTheCursorsLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<int>, heights);
    QFETCH(bool, alternate);
    QFETCH(QStringList, lines);
    QFETCH(QPoint, cursor);
    TerminalScreen screen(6, 20);
    screen.write(before);
    if (alternate)
        screen.write(QByteArray("\x1b[?1049h\x1b[Hfull-screen\x1b[3;5H"));
    for (const int height : heights)
        screen.resize(height, 20);
    if (alternate)
        screen.write(QByteArray("\x1b[?1049l"));
    QVERIFY(!screen.altScreen());
    screen.write(QByteArray("X"));
    QStringList shown;
    for (int line = -screen.scrollbackLines(); line < screen.rows(); ++line)
        shown << screen.text(line, 0, 20);
    while (!shown.isEmpty() && shown.last().isEmpty())
        shown.removeLast();
    QCOMPARE(shown, lines);
    QCOMPARE(screen.cursor(), cursor);
}

void tst_TerminalScreen::wrappedLines_data()
{
    QTest::addColumn<QList<QByteArray>>("writes"); // on a 4x10 screen
    QTest::addColumn<QString>("selected"); // from the first line's start to the second's 4th cell

    QTest::newRow("wrapped") << QList<QByteArray>{"0123456789abc"} << QStringLiteral("0123456789abc");
    QTest::newRow("wrapped between two writes")
        << QList<QByteArray>{"0123456789", "abc"} << QStringLiteral("0123456789abc");
    QTest::newRow("wrapped with a colour change")
        << QList<QByteArray>{"0123456789\x1b[31mabc"} << QStringLiteral("0123456789abc");
    QTest::newRow("a space at the wrap")
        << QList<QByteArray>{"012345678 abc"} << QStringLiteral("012345678 abc");
    QTest::newRow("wrapped, then into the scrollback")
        << QList<QByteArray>{"0123456789abc\r\n\r\n\r\n\r\n\r\n"} << QStringLiteral("0123456789abc");
    QTest::newRow("full, then a line break")
        << QList<QByteArray>{"0123456789\r\nabc"} << QStringLiteral("0123456789\nabc");
    QTest::newRow("full, then the cursor moved")
        << QList<QByteArray>{"0123456789\x1b[2;1Habc"} << QStringLiteral("0123456789\nabc");
    QTest::newRow("wrapped, then the line erased")
        << QList<QByteArray>{"0123456789abc\x1b[1;1H\x1b[2K"} << QStringLiteral("\nabc");
}

// A selection over a line the terminal wrapped reads it as the program wrote it.
void tst_TerminalScreen::wrappedLines()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QString, selected);
    TerminalScreen screen(4, 10);
    for (const QByteArray &bytes : writes)
        screen.write(bytes);
    const TerminalSelection selection(TerminalSelection::Mode::Stream, {0, 0}, {1, 3});
    QCOMPARE(selection.text(screen.grid()), selected);
    // A rectangle is lines apart.
    const TerminalSelection rect(TerminalSelection::Mode::Rect, {0, 0}, {1, 3});
    QCOMPARE(rect.text(screen.grid()).count(QLatin1Char('\n')), 1);
}

void tst_TerminalScreen::pasteBytes_data()
{
    QTest::addColumn<bool>("bracketed");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("line breaks become Return") << false << QByteArray("a\nb\r\nc") << QByteArray("a\rb\rc");
    QTest::newRow("bracketed") << true << QByteArray("a\nb") << QByteArray("\x1b[200~a\rb\x1b[201~");
    QTest::newRow("an end marker is text")
        << true << QByteArray("x\x1b[201~y") << QByteArray("\x1b[200~x [201~y\x1b[201~");
    QTest::newRow("not bracketed: Escape is no key")
        << false << QByteArray("x\x1b:q!\n") << QByteArray("x :q!\r");
}

void tst_TerminalScreen::pasteBytes()
{
    QFETCH(bool, bracketed);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    TerminalScreen screen(2, 10);
    if (bracketed)
        screen.write(QByteArray("\x1b[?2004h"));
    QCOMPARE(screen.pasteBytes(text), bytes);
}

void tst_TerminalScreen::repliesGoToTheProgram_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("cursor position") << QList<QByteArray>{"ab\x1b[6n"} << QByteArray("\x1b[1;3R");
    QTest::newRow("background colour")
        << QList<QByteArray>{"\x1b]11;?\x07"} << QByteArray("\x1b]11;rgb:1c1c/1c1c/1c1c\x07");
    QTest::newRow("foreground colour, split")
        << QList<QByteArray>{"\x1b]10", ";?\x1b\\"} << QByteArray("\x1b]10;rgb:d8d8/d8d8/d8d8\x1b\\");
    QTest::newRow("a colour is no question") << QList<QByteArray>{"\x1b]11;#ffffff\x07"} << QByteArray();
}

void tst_TerminalScreen::repliesGoToTheProgram()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QByteArray, reply);
    TerminalScreen screen(5, 20);
    QSignalSpy pending(&screen, &TerminalScreen::repliesPending);
    for (const QByteArray &bytes : writes)
        screen.write(bytes);
    QCOMPARE(screen.pendingReplies(), reply);
    QCOMPARE(pending.isEmpty(), reply.isEmpty());
    QCOMPARE(screen.takeReplies(), reply);
    QVERIFY(screen.pendingReplies().isEmpty());
    // Encoding input is no reply.
    QCOMPARE(screen.keyBytes(TerminalScreen::Key::Backspace, 0), QByteArray("\x7f"));
    QVERIFY(screen.pendingReplies().isEmpty());
}

QTEST_GUILESS_MAIN(tst_TerminalScreen)
#include "tst_terminalscreen.moc"
