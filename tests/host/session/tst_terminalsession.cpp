#include "pty/ptysession.h"
#include "session/terminalsession.h"
#include "terminal/terminalscreen.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// bytes as octal escapes for a shell's printf format: nothing in them is the shell's to read.
QByteArray printfEscaped(const QByteArray &bytes)
{
    QByteArray escaped;
    for (const char byte : bytes)
        escaped += '\\' + QByteArray::number(uchar(byte), 8).rightJustified(3, '0');
    return escaped;
}

// The lines of the scrollback and the screen, oldest first, up to the last one with text.
QStringList shownLines(const TerminalScreen &screen)
{
    QStringList lines;
    for (int line = -screen.scrollbackLines(); line < screen.rows(); ++line)
        lines += screen.text(line, 0, screen.columns());
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString lastLine(const TerminalScreen &screen)
{
    const QStringList lines = shownLines(screen);
    return lines.isEmpty() ? QString() : lines.constLast();
}

// A program on a real pty shown by a real screen, joined by the session alone: no window, no
// view.
struct Terminal
{
    TerminalScreen screen{24, 80};
    PtySession pty;
    TerminalSession session{&pty, &screen};

    bool start(const QByteArray &script)
    {
        return pty.start(PtyProgram::command({"sh", "-c", script}), screen.rows(),
                         screen.columns());
    }
};

} // namespace

class TerminalSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void outputReachesTheScreenInOrder_data();
    void outputReachesTheScreenInOrder();
    void repliesReachTheProgram_data();
    void repliesReachTheProgram();
    void floodedRepliesStayBounded();
};

void TerminalSessionTest::outputReachesTheScreenInOrder_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("repeat");

    QTest::newRow("ascii") << QByteArray("abcdefghij") << 7;
    // Nine bytes for four columns: reads end inside characters.
    QTest::newRow("utf-8 split across reads") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")
                                              << 15;
}

// Far more than one read of the pty, numbered lines: each one there whole, none twice, in order.
void TerminalSessionTest::outputReachesTheScreenInOrder()
{
    QFETCH(QByteArray, pattern);
    QFETCH(int, repeat);
    constexpr int Lines = 5000;
    Terminal terminal;
    QSignalSpy reads(&terminal.pty, &PtySession::received);
    const QByteArray line = pattern.repeated(repeat);
    QVERIFY2(terminal.start("awk 'BEGIN { for (i = 1; i <= " + QByteArray::number(Lines)
                            + "; i++) printf \"%05d " + line + "\\n\", i; print \"end\" }'"),
             qPrintable(terminal.pty.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(terminal.screen), QStringLiteral("end"), 20000);

    QVERIFY2(reads.count() > 1, "the output came in one read: nothing was pumped across reads");
    QStringList expected;
    for (int number = 1; number <= Lines; ++number)
        expected += QStringLiteral("%1 ").arg(number, 5, 10, QLatin1Char('0'))
                    + QString::fromUtf8(line);
    expected += QStringLiteral("end");
    QCOMPARE(shownLines(terminal.screen), expected);
}

void TerminalSessionTest::repliesReachTheProgram_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("primary device attributes") << QByteArray("\x1b[c")
                                               << QByteArray("\x1b[?64;1;6;21;22;28c");
    QTest::newRow("secondary device attributes") << QByteArray("\x1b[>c")
                                                 << QByteArray("\x1b[>41;379;0c");
    QTest::newRow("status report") << QByteArray("\x1b[5n") << QByteArray("\x1b[0n");
    QTest::newRow("cursor position") << QByteArray("\x1b[5;10H\x1b[6n")
                                     << QByteArray("\x1b[5;10R");
    QTest::newRow("two queries in one write") << QByteArray("\x1b[3;7H\x1b[6n\x1b[5n")
                                              << QByteArray("\x1b[3;7R\x1b[0n");
}

// The program asks on its terminal and reads the answer from it, as a program asking for the
// cursor does; it prints what it read as hex, which the screen then shows.
void TerminalSessionTest::repliesReachTheProgram()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, reply);
    Terminal terminal;
    // Raw, so the answer needs no line end to be read; no echo, so it is not shown instead.
    QVERIFY2(terminal.start("stty raw -echo; printf '" + printfEscaped(query) + "'; "
                            "got=$(head -c " + QByteArray::number(reply.size())
                            + " | od -An -tx1 | tr -d ' \\n'); printf '\\r\\nreply %s\\r\\n' \"$got\"; "
                            "exec cat > /dev/null"),
             qPrintable(terminal.pty.errorString()));
    QTRY_COMPARE(lastLine(terminal.screen),
                 QStringLiteral("reply ") + QString::fromLatin1(reply.toHex()));
    QCOMPARE(terminal.screen.pendingReplies(), QByteArray());
}

// A program that asks for its cursor again and again and reads none of the answers: what waits
// for it on the pty and in the screen stays within the budget all along, though far more is
// asked for than the pty itself holds, and once the program reads, every answer held back goes
// out. Each round of queries comes in a read of its own: the program waits for the test to see
// the round on the screen before the next.
void TerminalSessionTest::floodedRepliesStayBounded()
{
    constexpr int Rounds = 200;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray next = QFile::encodeName(folder.filePath(QStringLiteral("next")));
    QVERIFY(::mkfifo(next.constData(), 0600) == 0);
    // Read and write: opening it does not wait for the program to open its end.
    const int nextFd = ::open(next.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(nextFd >= 0);
    const auto closeNext = qScopeGuard([nextFd] { ::close(nextFd); });

    Terminal terminal;
    qsizetype mostQueued = 0;
    qsizetype mostPending = 0;
    int released = 0;
    // After the session's own connections: what is left once it sent what it would.
    const auto measure = [&] {
        mostQueued = std::max<qsizetype>(mostQueued, terminal.pty.queuedBytes());
        mostPending = std::max<qsizetype>(mostPending, terminal.screen.pendingReplies().size());
    };
    connect(&terminal.screen, &TerminalScreen::repliesPending, this, measure);
    connect(&terminal.pty, &PtySession::drained, this, measure);
    connect(&terminal.screen, &TerminalScreen::changed, this, [&] {
        if (lastLine(terminal.screen) == QStringLiteral("round %1").arg(released + 1)) {
            ++released;
            QCOMPARE(::write(nextFd, "\n", 1), 1);
        }
    });
    // Each round's answers are more than the screen keeps.
    const QByteArray queries = QByteArray("\x1b[6n").repeated(2 * TerminalScreen::ReplyBudget / 6);
    QVERIFY2(terminal.start("stty raw -echo; exec 3< '" + next + "'; i=0; while [ $i -lt "
                            + QByteArray::number(Rounds) + " ]; do i=$((i + 1)); printf '"
                            + printfEscaped(queries) + "round %d\\r\\n' $i; read line <&3; "
                            "done; printf 'flooded\\r\\n'; read line <&3; exec cat > /dev/null"),
             qPrintable(terminal.pty.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(lastLine(terminal.screen), QStringLiteral("flooded"), 60000);

    // One batch may go out while less than the budget waits.
    QVERIFY2(mostQueued < 2 * TerminalScreen::ReplyBudget,
             qPrintable(QStringLiteral("%1 bytes queued for the pty").arg(mostQueued)));
    QVERIFY2(mostPending <= TerminalScreen::ReplyBudget,
             qPrintable(QStringLiteral("%1 bytes of replies waiting").arg(mostPending)));
    // The pty took no more: the bound did the holding.
    QVERIFY2(terminal.pty.queuedBytes() > 0, "the pty took every answer: too few rounds");
    QVERIFY(!terminal.screen.pendingReplies().isEmpty());

    QCOMPARE(::write(nextFd, "\n", 1), 1);
    QTRY_COMPARE_WITH_TIMEOUT(terminal.pty.queuedBytes(), qsizetype(0), 20000);
    QTRY_COMPARE(terminal.screen.pendingReplies(), QByteArray());
}

QTEST_GUILESS_MAIN(TerminalSessionTest)
#include "tst_terminalsession.moc"
