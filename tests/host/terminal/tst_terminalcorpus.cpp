#include "terminal/terminalscreen.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Our screen against an independent emulator's on the same recorded streams (data/corpus:
// vttest's screens and real programs). Where xterm and that emulator differ, we follow xterm:
// those streams are listed below with the reason, and expected to differ. Where the emulator
// lacks the feature altogether (VT52 mode, the left and right margins), xterm 379's own screen
// judges the stream (data/corpus-xterm, made by make_xterm_screens.py, and data/README.md).
class tst_TerminalCorpus : public QObject
{
    Q_OBJECT

private slots:
    void screen_data();
    void screen();
};

namespace {

struct Expected
{
    QStringList lines;
    QPoint cursor; // column, row
    int columns = 80;
};

bool readExpected(const QString &path, Expected *expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.size() < 26)
        return false;
    expected->lines = lines.mid(0, 24);
    const QStringList cursor = lines.at(24).split(QLatin1Char(' '));
    const QStringList columns = lines.at(25).split(QLatin1Char(' '));
    if (cursor.size() != 3 || columns.size() != 2)
        return false;
    expected->cursor = QPoint(cursor.at(2).toInt(), cursor.at(1).toInt());
    expected->columns = columns.at(1).toInt();
    return true;
}

// The streams where xterm and the other emulator disagree, and why we show what xterm shows.
// A name ending in '*' stands for every stream it starts.
struct Disagreement
{
    const char *reason;
    QStringList names;
};

const QList<Disagreement> &disagreements()
{
    static const QList<Disagreement> list = {
        {"pyte ignores character set designations and SO/SI: it shows lqqk where xterm draws lines "
         "(and # where the British set has a pound sign)",
         {"dialog-*", "python-curses", "tput-line-drawing", "tput-shift-out", "vttest-2-15",
          "vttest-3-01", "vttest-4-05", "vttest-4-06"}},
        {"pyte has no alternate screen: what a program drew there stays on the primary one",
         {"less-quit", "tput-alternate-screen", "tput-alternate-screen-1047",
          "tput-alternate-screen-47"}},
        {"pyte composes a character and its marks into one code point; we keep them as written",
         {"tput-combining", "tput-unicode-file", "vim-vsplit-unicode"}},
        {"pyte takes a C1 control from decoded UTF-8; xterm neither runs nor shows it",
         {"tput-c1-in-utf8"}},
        {"pyte misreads the colon form of a true colour (38:2::R:G:B) and shows part of it as text",
         {"tput-colours"}},
        {"pyte clears the screen on CSI 3 J; xterm clears only the scrollback",
         {"tput-erase-display-3"}},
        {"pyte has no SU, SD, CBT, CHT, HPA or REP",
         {"tput-indn-rin", "tput-scroll-up-down-csi", "tput-backtab", "tput-repeat",
          "vttest-11.5.1-01", "vttest-11.5.2-01", "vttest-11.5.4-01", "vttest-11.7.2-01",
          "vttest-11.7.3-01", "vttest-11.7.6-01"}},
        {"pyte has no SL or SR (CSI Ps SP @, CSI Ps SP A); xterm shifts the columns",
         {"vttest-11.7.4-01", "vttest-11.7.5-01"}},
        {"pyte shows the final byte of sequences it does not know (DECSTR, tertiary DA, S8C1T) "
         "and the insides of DCS strings",
         {"tput-many-parameters", "vttest-10.3-02", "vttest-11.1.6-02", "vttest-6.6-01",
          "vttest-6.6-02", "vttest-11.1.3-01", "vttest-11.1.7-01"}},
        {"pyte's NEL (ESC E) does not return to the first column", {"tput-nel-and-index", "vttest-1-01"}},
        {"pyte ignores a cursor position outside the region in origin mode; xterm clamps it",
         {"tput-origin-mode"}},
        {"pyte's cursor waits past the last column, so EL there erases nothing and leaves the "
         "wrap pending; xterm erases the last column and ends the pending wrap",
         {"tput-pending-wrap-cr"}},
        {"a wide character that does not fit the last column goes to the next line in xterm; pyte "
         "keeps it on the line",
         {"tput-wide-characters"}},
        {"IL and DL inside a region of three rows: pyte moves other rows than the ones below the "
         "cursor and within the region",
         {"tput-scroll-region-three-rows"}},
        {"insert mode: pyte keeps the character pushed past the last column; vttest itself asks "
         "for AB",
         {"vttest-8-04"}},
    };
    return list;
}

const char *disagreement(const QString &name)
{
    for (const Disagreement &known : disagreements()) {
        for (const QString &pattern : known.names) {
            if (pattern.endsWith(QLatin1Char('*')) ? name.startsWith(pattern.chopped(1))
                                                   : name == pattern)
                return known.reason;
        }
    }
    return nullptr;
}

} // namespace

void tst_TerminalCorpus::screen_data()
{
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("expected");
    const QDir corpus(QStringLiteral(MOUSEACTIONS_TERMINAL_CORPUS));
    const QStringList streams = corpus.entryList({QStringLiteral("*.bytes")}, QDir::Files, QDir::Name);
    QVERIFY2(streams.size() >= 100, qPrintable(corpus.path()));
    for (const QString &stream : streams) {
        const QString name = stream.chopped(6);
        const QString byXterm =
            corpus.filePath(QStringLiteral("../corpus-xterm/") + name + QStringLiteral(".screen"));
        QTest::newRow(qPrintable(name))
            << corpus.filePath(stream)
            << (QFile::exists(byXterm) ? byXterm : corpus.filePath(name + QStringLiteral(".screen")));
    }
}

void tst_TerminalCorpus::screen()
{
    QFETCH(QString, bytes);
    QFETCH(QString, expected);
    Expected screenFile;
    QVERIFY2(readExpected(expected, &screenFile), qPrintable(expected));
    QFile input(bytes);
    QVERIFY(input.open(QIODevice::ReadOnly));
    TerminalScreen screen(24, 80);
    screen.write(input.readAll());
    QStringList lines;
    for (int row = 0; row < 24; ++row)
        lines << screen.text(row, 0, screen.columns());
    const QString name = QFileInfo(bytes).completeBaseName();
    const bool byXterm = expected.contains(QLatin1String("corpus-xterm"));
    if (const char *reason = byXterm ? nullptr : disagreement(name))
        if (qEnvironmentVariableIsEmpty("SHOWALL")) QEXPECT_FAIL("", reason, Abort);
    QCOMPARE(lines, screenFile.lines);
    QCOMPARE(screen.cursor(), screenFile.cursor);
    QCOMPARE(screen.columns(), screenFile.columns);
}

QTEST_GUILESS_MAIN(tst_TerminalCorpus)
#include "tst_terminalcorpus.moc"
