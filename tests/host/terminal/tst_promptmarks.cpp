#include "terminal/promptlines.h"
#include "terminal/terminalscreen.h"

#include <QtTest>

// The marks a shell puts on its prompts, commands and their output (OSC 133): what the core
// keeps of them, on which lines, and what the prompt navigation and Select Last Output find.
class tst_PromptMarks : public QObject
{
    Q_OBJECT

private slots:
    void marks_data();
    void marks();
    void millionMarks();
    void marksLeaveWithTheirLines();
    void marksFollowARewrap_data();
    void marksFollowARewrap();
    void prompts_data();
    void prompts();
    void lastOutput_data();
    void lastOutput();
};

namespace {

const QByteArray A = "\x1b]133;A\x07";
const QByteArray B = "\x1b]133;B\x07";
const QByteArray C = "\x1b]133;C\x07";
const QByteArray D = "\x1b]133;D;0\x07";

// A shell's prompt, the command typed and its output lines, as shells mark them.
QByteArray command(const QByteArray &typed, const QByteArray &output)
{
    return A + "$ " + B + typed + "\r\n" + C + output + D;
}

void feed(TerminalScreen &screen, const QByteArray &bytes, bool byteByByte)
{
    if (!byteByByte) {
        screen.write(bytes);
        return;
    }
    for (const char c : bytes)
        screen.write(&c, 1);
}

// "line kinds@columns" for every line of the scrollback and the screen with a mark, lines as
// the screen numbers them.
QStringList marksOf(const TerminalScreen &screen)
{
    QStringList found;
    for (int line = -screen.scrollbackLines(); line < screen.rows(); ++line) {
        const PromptMarks &marks = screen.grid().line(line)->prompt;
        if (marks.isEmpty())
            continue;
        QString text = QString::number(line);
        for (int kind = 0; kind < PromptMarks::Kinds; ++kind) {
            if (marks.has(PromptMarks::Kind(kind)))
                text += QStringLiteral(" %1%2").arg(QChar('A' + kind)).arg(
                    marks.column(PromptMarks::Kind(kind)));
        }
        found << text;
    }
    return found;
}

} // namespace

void tst_PromptMarks::marks_data()
{
    QTest::addColumn<QByteArray>("stream"); // on a screen of 5 rows of 20 columns
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("firstLine"); // the screen's first line, as the marks leave it

    // Valid: what shells send.
    QTest::newRow("a command, marked as shells do")
        << command("ls", "a\r\nb\r\n") << QStringList{"0 A0 B2", "1 C0", "3 D0"} << "$ ls";
    QTest::newRow("the end's exit status and a prompt's fields are skipped")
        << QByteArray("\x1b]133;D;127;aid=42\x07\x1b]133;A;cl=m;aid=42\x07$ ")
        << QStringList{"0 A0 D0"} << "$";
    QTest::newRow("ended by ST") << QByteArray("ab\x1b]133;A\x1b\\cd") << QStringList{"0 A2"}
                                 << "abcd";
    QTest::newRow("the last mark of a kind on a line counts")
        << QByteArray(A + "ab" + A + "cd") << QStringList{"0 A2"} << "abcd";
    QTest::newRow("after a character in the last column: that column")
        << QByteArray(19, 'x') + "y" + A << QStringList{"0 A19"} << QString(19, 'x') + "y";

    // Odd: not a mark, and nothing shows of it.
    QTest::newRow("lower case letter") << QByteArray("\x1b]133;a\x07z") << QStringList() << "z";
    QTest::newRow("two letters") << QByteArray("\x1b]133;AB\x07z") << QStringList() << "z";
    QTest::newRow("a letter past D") << QByteArray("\x1b]133;P;k=i\x07z") << QStringList() << "z";
    QTest::newRow("no letter") << QByteArray("\x1b]133;\x07z") << QStringList() << "z";
    QTest::newRow("no field at all") << QByteArray("\x1b]133\x07z") << QStringList() << "z";
    QTest::newRow("a space before the letter")
        << QByteArray("\x1b]133; A\x07z") << QStringList() << "z";
    QTest::newRow("a number with leading zeros")
        << QByteArray("\x1b]0133;A\x07z") << QStringList{"0 A0"} << "z";
    QTest::newRow("another command's number") << QByteArray("\x1b]134;A\x07z") << QStringList()
                                              << "z";
    QTest::newRow("a NUL after the letter: skipped, as every NUL in a string")
        << QByteArray("\x1b]133;A\0;x\x07z", 13) << QStringList{"0 A0"} << "z";

    // Hostile: bounded, and the text after it shows.
    QTest::newRow("a parameter of 64 KB: the letter counts")
        << QByteArray("\x1b]133;A;" + QByteArray(1 << 16, 'p') + "\x07z") << QStringList{"0 A0"}
        << "z";
    QTest::newRow("a parameter past the core's OSC limit: dropped whole")
        << QByteArray("\x1b]133;A;" + QByteArray((1 << 20) + 16, 'p') + "\x07z")
        << QStringList() << "z";
    QTest::newRow("a huge column asked of the cursor: clamped to the screen")
        << QByteArray("\x1b[1;99999999H" + C) << QStringList{"0 C19"} << QString();
}

// Whole and a byte at a time: the same marks, nothing of them on the screen.
void tst_PromptMarks::marks()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, marks);
    QFETCH(QString, firstLine);
    for (const bool byteByByte : {false, true}) {
        TerminalScreen screen(5, 20);
        feed(screen, stream, byteByByte);
        QCOMPARE(marksOf(screen), marks);
        QCOMPARE(screen.text(0, 0, screen.columns()), firstLine);
    }
}

// However many marks a program sends, a line keeps four at most and the scrollback its
// lines: nothing grows with them.
void tst_PromptMarks::millionMarks()
{
    TerminalScreen oneLine(5, 20);
    oneLine.write(A.repeated(1000000) + D.repeated(1000000) + "z");
    QCOMPARE(marksOf(oneLine), (QStringList{"0 A0 D0"}));
    QCOMPARE(oneLine.text(0, 0, 20), QStringLiteral("z"));

    TerminalScreen manyLines(5, 20);
    manyLines.write(QByteArray(A + "$\r\n").repeated(1000000));
    const QStringList kept = marksOf(manyLines);
    // Every line the scrollback and the screen hold but the empty last one.
    QCOMPARE(kept.size(), TerminalScreen::ScrollbackLimit + 4);
    QCOMPARE(kept.first(), QStringLiteral("-10000 A0"));
    QCOMPARE(kept.last(), QStringLiteral("3 A0"));
}

// Marks move with their lines on the screen, into the scrollback and out of it, and go when
// their line is erased or leaves the scrollback.
void tst_PromptMarks::marksLeaveWithTheirLines()
{
    TerminalScreen screen(5, 20);
    screen.write(A + "first\r\n");
    screen.write(QByteArray("x\r\n").repeated(5));
    QCOMPARE(marksOf(screen), QStringList{"-2 A0"});
    // A region scrolled inside the screen takes its lines' marks along.
    screen.write("\x1b[2;4r\x1b[3;1H" + B + "\x1b[4;1H\n\x1b[r");
    QCOMPARE(marksOf(screen), (QStringList{"-2 A0", "1 B0"}));
    // A line erased whole loses its marks; one erased in part keeps them.
    screen.write("\x1b[2;3H\x1b[K");
    QCOMPARE(marksOf(screen), (QStringList{"-2 A0", "1 B0"}));
    screen.write("\x1b[2;1H\x1b[2K");
    QCOMPARE(marksOf(screen), QStringList{"-2 A0"});
    // A lower screen brings lines back from the scrollback, marks and all.
    screen.resize(8, 20);
    QCOMPARE(marksOf(screen), QStringList{"0 A0"});
    screen.resize(5, 20);
    const QStringList left = marksOf(screen);
    QCOMPARE(left.size(), 1);
    const int line = left.first().section(QLatin1Char(' '), 0, 0).toInt();
    screen.write("\x1b[5;1H" + QByteArray(line + TerminalScreen::ScrollbackLimit, '\n'));
    QCOMPARE(marksOf(screen),
             QStringList{QStringLiteral("%1 A0").arg(-TerminalScreen::ScrollbackLimit)});
    screen.write("\n");
    QCOMPARE(marksOf(screen), QStringList());
}

void tst_PromptMarks::marksFollowARewrap_data()
{
    QTest::addColumn<QByteArray>("stream"); // on a screen of 5 rows of 20 columns
    QTest::addColumn<QList<int>>("widths"); // the widths it is re-wrapped to, in turn
    QTest::addColumn<QStringList>("marks");
    // 15 characters of command: at 10 columns the line wraps after "$ echo ab".
    const QByteArray wrapped = A + "$ " + B + "echo abcdefghij" + C;
    QTest::newRow("narrower: a mark past the first row goes to the row its cell went to")
        << wrapped << QList<int>{10} << QStringList{"0 A0 B2", "1 C7"};
    QTest::newRow("narrower and wider again: as written")
        << wrapped << QList<int>{10, 20} << QStringList{"0 A0 B2 C17"};
    QTest::newRow("wider: the rows of a wrapped line join, marks and all")
        << A + "$ " + B + QByteArray(25, 'x') + C << QList<int>{40}
        << QStringList{"0 A0 B2 C27"};
    QTest::newRow("a mark past the line's text stays as far past it")
        << A + "$ " + B + "\x1b[5C" + C << QList<int>{10} << QStringList{"0 A0 B2 C7"};
    QTest::newRow("a line the program ended is not joined with the next")
        << A + "$\r\n" + B + "x" << QList<int>{10} << QStringList{"0 A0", "1 B0"};
}

void tst_PromptMarks::marksFollowARewrap()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<int>, widths);
    QFETCH(QStringList, marks);
    TerminalScreen screen(5, 20);
    screen.write(stream);
    for (const int columns : widths)
        screen.resize(5, columns);
    QCOMPARE(marksOf(screen), marks);
}

void tst_PromptMarks::prompts_data()
{
    QTest::addColumn<int>("from"); // a line as the screen numbers them
    QTest::addColumn<bool>("previous");
    QTest::addColumn<int>("found"); // -1000 for none

    // Prompts on the lines -40, -30, -20 (the scrollback) and 2 of a 6-row screen.
    QTest::newRow("previous from the screen's top: in the scrollback") << 0 << true << -20;
    QTest::newRow("previous from a prompt: the one before") << -20 << true << -30;
    QTest::newRow("previous from between prompts") << -25 << true << -30;
    QTest::newRow("previous from the oldest prompt: none") << -40 << true << -1000;
    QTest::newRow("previous from the scrollback's top: none") << -60 << true << -1000;
    QTest::newRow("next from the oldest line: the oldest prompt") << -60 << false << -40;
    QTest::newRow("next from a prompt: the one after") << -30 << false << -20;
    QTest::newRow("next from the scrollback onto the screen") << -5 << false << 2;
    QTest::newRow("next from the last prompt: none") << 2 << false << -1000;
}

// Through the scrollback, from any line to the nearest prompt either way.
void tst_PromptMarks::prompts()
{
    QFETCH(int, from);
    QFETCH(bool, previous);
    QFETCH(int, found);
    TerminalScreen screen(6, 20);
    QByteArray stream = QByteArray("old\r\n").repeated(20);
    for (int i = 0; i < 3; ++i)
        stream += A + "$ ls\r\n" + QByteArray("out\r\n").repeated(9);
    stream += QByteArray("out\r\n").repeated(12) + A + "$ ls\r\n" + "out\r\nout\r\nout";
    screen.write(stream);
    QCOMPARE(screen.cursor().y(), 5);
    QCOMPARE(screen.scrollbackLines(), 60);
    const qint64 offset = screen.linesScrolledOff();
    const qint64 line = previous ? PromptLines::previousPrompt(screen.grid(), offset + from)
                                 : PromptLines::nextPrompt(screen.grid(), offset + from);
    QCOMPARE(line < 0 ? -1000 : int(line - offset), found);
}

void tst_PromptMarks::lastOutput_data()
{
    QTest::addColumn<QByteArray>("stream"); // on a screen of 5 rows of 20 columns
    QTest::addColumn<QString>("text");

    QTest::newRow("between the output mark and the end mark")
        << command("ls", "a\r\nb\r\n") + A + "$ " << "a\nb\n";
    QTest::newRow("the last of several commands")
        << command("ls", "one\r\n") + command("pwd", "two\r\n") + A + "$ " << "two\n";
    QTest::newRow("no end mark: to the next prompt")
        << QByteArray(A + "$ " + B + "ls\r\n" + C + "a\r\n" + A + "$ ") << "a\n";
    QTest::newRow("still running: to the cursor")
        << QByteArray(A + "$ " + B + "top\r\n" + C + "load 1\r\nload") << "load 1\nload";
    QTest::newRow("an output not ended by a line break")
        << command("printf x", "x") + "\r\n" + A + "$ " << "x";
    QTest::newRow("output on the command's own line")
        << QByteArray(A + "$ " + B + "ls" + C + "abc" + D + "\r\n") << "abc";
    QTest::newRow("an end and a new output on one line: the new output")
        << QByteArray(A + "$ " + B + "a\r\n" + C + "old" + D + A + "$ " + B + "b" + C + "new\r\n")
        << "new\n";
    QTest::newRow("wrapped output runs on without a break")
        << command("seq", QByteArray(30, '7') + "\r\n") + A + "$ "
        << QString(30, QLatin1Char('7')) + QLatin1Char('\n');
    QTest::newRow("no marks: nothing") << QByteArray("$ ls\r\na\r\n$ ") << QString();
    QTest::newRow("only prompts: nothing") << QByteArray(A + "$ \r\n" + A + "$ ") << QString();
    QTest::newRow("its output mark gone with its line: nothing")
        << command("seq", QByteArray("7\r\n").repeated(TerminalScreen::ScrollbackLimit + 10))
               + A + "$ "
        << QString();
}

void tst_PromptMarks::lastOutput()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, text);
    TerminalScreen screen(5, 20);
    screen.write(stream);
    const TerminalSelection::End cursor{screen.linesScrolledOff() + screen.cursor().y(),
                                        screen.cursor().x()};
    const TerminalSelection output = PromptLines::lastOutput(screen.grid(), cursor);
    QCOMPARE(output.text(screen.grid()), text);
    QCOMPARE(output.isEmpty(), text.isEmpty());
}

QTEST_GUILESS_MAIN(tst_PromptMarks)
#include "tst_promptmarks.moc"
