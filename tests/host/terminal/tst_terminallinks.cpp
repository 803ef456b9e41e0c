/*
 * Two table-driven tests and one load test for finding links. The first gives plain strings to the
 * URL finder and compares the pieces it cuts out. The second feeds raw program output to a fresh
 * terminal core, then asks what link lies under one cell and checks its target, shown text, kind
 * and both ends. The load test uses the same path from feed to lookup, and watches the size of the
 * link table while it writes. Cells in the tables are counted from the top of the screen, so each
 * lookup first adds the number of lines already scrolled off.
 */
#include "terminal/terminalcore.h"
#include "terminal/terminallinkfinder.h"

#include <QtTest>

// Links on the terminal: URLs found in the text, and the hyperlinks a program writes (OSC 8),
// read back from the cells of a real core the way the view asks for them.
class tst_TerminalLinks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data fills the table
    // for its namesake, which then runs once for each row.
    void urlsInText_data();
    void urlsInText();
    void linkAtCell_data();
    void linkAtCell();
    void millionLinksStayBounded();
};

namespace {

// Cuts each span out of the text, in the order the finder returns them. Comparing the resulting
// list therefore checks start, length, number and order of the matches at once.
QStringList urls(const QString &text)
{
    QStringList found;
    for (const TerminalLinkFinder::Span &span : TerminalLinkFinder::findUrls(text))
        found << text.mid(span.start, span.length);
    return found;
}

} // namespace

void tst_TerminalLinks::urlsInText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Schemes.
    QTest::newRow("http") << "see http://example.com/a for it" << QStringList{"http://example.com/a"};
    QTest::newRow("https") << "https://example.com" << QStringList{"https://example.com"};
    QTest::newRow("ftp") << "get ftp://ftp.example.org/pub/x.tar.gz" << QStringList{"ftp://ftp.example.org/pub/x.tar.gz"};
    QTest::newRow("file") << "file:///tmp/report.html" << QStringList{"file:///tmp/report.html"};
    // mailto is matched without slashes after the colon, unlike http, which needs them (see "no
    // slashes" below). The sentence's full stop is left out here too.
    QTest::newRow("mailto") << "write to mailto:someone@example.com." << QStringList{"mailto:someone@example.com"};
    QTest::newRow("scheme in capitals") << "HTTPS://EXAMPLE.COM/X" << QStringList{"HTTPS://EXAMPLE.COM/X"};
    QTest::newRow("two on a line") << "http://a.example https://b.example/" << QStringList{"http://a.example", "https://b.example/"};
    QTest::newRow("query and fragment") << "https://e.example/p?q=1&r=2#top" << QStringList{"https://e.example/p?q=1&r=2#top"};
    // Not URLs.
    QTest::newRow("other scheme") << "gopher://example.com ssh://host javascript:alert(1)" << QStringList{};
    QTest::newRow("scheme alone") << "http:// and mailto:" << QStringList{};
    // The scheme must start a word: the x before "http" rules out the match, although the rest
    // would be a URL by itself.
    QTest::newRow("scheme inside a word") << "xhttp://example.com" << QStringList{};
    QTest::newRow("no slashes") << "http:example.com" << QStringList{};
    // Trailing punctuation.
    QTest::newRow("full stop") << "Go to https://example.com." << QStringList{"https://example.com"};
    QTest::newRow("comma") << "https://a.example/x, then" << QStringList{"https://a.example/x"};
    // Trailing marks are dropped repeatedly, not just once: all five characters of "?!..." go. In
    // "inner punctuation kept" the same kind of mark stays, because more of the URL follows it.
    QTest::newRow("several marks") << "https://a.example/x?!..." << QStringList{"https://a.example/x"};
    QTest::newRow("quotes") << "'https://a.example/q' \"https://b.example/\"" << QStringList{"https://a.example/q", "https://b.example/"};
    QTest::newRow("inner punctuation kept") << "https://a.example/a.b,c;d" << QStringList{"https://a.example/a.b,c;d"};
    QTest::newRow("angle brackets") << "<https://a.example/x>" << QStringList{"https://a.example/x"};
    // Brackets.
    QTest::newRow("in parentheses") << "(see https://a.example/x)" << QStringList{"https://a.example/x"};
    QTest::newRow("balanced parentheses kept") << "https://en.example.org/wiki/Foo_(bar)" << QStringList{"https://en.example.org/wiki/Foo_(bar)"};
    // The two trimming rules have to work in turn. The final stop goes first, then the last ")",
    // which has no partner inside the URL, while the ")" after b stays because "(b" opens it.
    QTest::newRow("balanced inside brackets") << "(https://a.example/F_(b))." << QStringList{"https://a.example/F_(b)"};
    QTest::newRow("square brackets") << "[https://a.example/x]" << QStringList{"https://a.example/x"};
    QTest::newRow("balanced square kept") << "https://a.example/a[1]" << QStringList{"https://a.example/a[1]"};
    QTest::newRow("braces") << "{https://a.example/{x}}" << QStringList{"https://a.example/{x}"};
    QTest::newRow("bracket then stop") << "(https://a.example/x)." << QStringList{"https://a.example/x"};
    // Only a closing bracket without a partner is trimmed. An opening one is left in place even
    // when nothing closes it.
    QTest::newRow("open bracket kept") << "https://a.example/(x" << QStringList{"https://a.example/(x"};
    QTest::newRow("non-ASCII path") << "https://a.example/straße ok" << QStringList{"https://a.example/straße"};
    // U+202E makes the text after it display right to left, so "gpj.exe" would read as "exe.jpg".
    // The URL must end before it, so that the target holds no such character.
    QTest::newRow("ends at a bidirectional override") << QString::fromUtf8("https://a.example/x\u202egpj.exe") << QStringList{"https://a.example/x"};
    QTest::newRow("ends at a control") << QString("https://a.example/x\tb") << QStringList{"https://a.example/x"};
}

void tst_TerminalLinks::urlsInText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(urls(text), expected);
}

void tst_TerminalLinks::linkAtCell_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QPoint>("cell"); // (column, line) on the screen
    QTest::addColumn<QString>("target"); // empty: no link
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hyperlink");
    QTest::addColumn<QPoint>("from"); // (column, line)
    QTest::addColumn<QPoint>("to");

    // The URL has 29 characters. After "open " it fills columns 5 to 33, so the expected end is
    // column 34.
    const QByteArray url = "https://example.com/long/path";
    QTest::newRow("url in text") << QByteArray("open " + url + " now") << 80 << QPoint(10, 0)
                                 << QString(url) << QString(url) << false << QPoint(5, 0)
                                 << QPoint(5 + int(url.size()), 0);
    QTest::newRow("beside a url") << QByteArray("open " + url + " now") << 80 << QPoint(2, 0)
                                  << QString() << QString() << false << QPoint() << QPoint();
    QTest::newRow("past the text") << QByteArray("open " + url) << 80 << QPoint(60, 0)
                                   << QString() << QString() << false << QPoint() << QPoint();
    // 20 columns: the URL wraps after 15 of its characters, and is found from either row.
    QTest::newRow("wrapped, first row") << QByteArray("1234 " + url) << 20 << QPoint(7, 0)
                                        << QString(url) << QString(url) << false << QPoint(5, 0)
                                        << QPoint(int(url.size()) - 15, 1);
    // With 20 columns and "1234 " in front, 15 characters fit on row 0 and the other 14 go to row
    // 1, so the end is (14, 1). The lookup starts in the second row and must walk back to the
    // start in the first.
    QTest::newRow("wrapped, second row") << QByteArray("1234 " + url) << 20 << QPoint(2, 1)
                                         << QString(url) << QString(url) << false << QPoint(5, 0)
                                         << QPoint(int(url.size()) - 15, 1);
    // The text stops at column 19 of 20 and goes on after a real line break. Only rows joined by
    // wrapping belong together, so "e.com" is not added and the link ends at (19, 0).
    QTest::newRow("line break is no wrap") << QByteArray("1234 https://exampl\r\ne.com") << 20 << QPoint(6, 0)
                                           << QString("https://exampl") << QString("https://exampl") << false
                                           << QPoint(5, 0) << QPoint(19, 0);
    // The URL's last character in the screen's last cell: no wrap pending past it.
    QTest::newRow("url at the last cell") << QByteArray("\x1b[24;1H" "123456789 http://a.b") << 20
                                          << QPoint(19, 23) << QString("http://a.b") << QString("http://a.b")
                                          << false << QPoint(10, 23) << QPoint(20, 23);
    // Columns and characters differ here: the two wide characters take two cells each, so with the
    // space the URL starts at column 5, though it is the fourth character. Its 19 characters then
    // end at column 24.
    QTest::newRow("wide characters before") << QByteArray("漢字 https://a.example/x") << 80 << QPoint(8, 0)
                                            << QString("https://a.example/x") << QString("https://a.example/x")
                                            << false << QPoint(5, 0) << QPoint(24, 0);
    // Hyperlinks.
    QTest::newRow("hyperlink") << QByteArray("a \x1b]8;id=1;https://example.com/x\x1b\\click here\x1b]8;;\x1b\\ b")
                               << 80 << QPoint(4, 0) << QString("https://example.com/x")
                               << QString("click here") << true << QPoint(2, 0) << QPoint(12, 0);
    // An empty id must still give a working link. The sequences here end with BEL (\a) instead of
    // ESC \, so both ways of ending an OSC are covered.
    QTest::newRow("hyperlink, empty id") << QByteArray("\x1b]8;;https://example.com/y\alink\x1b]8;;\a")
                                         << 80 << QPoint(0, 0) << QString("https://example.com/y")
                                         << QString("link") << true << QPoint(0, 0) << QPoint(4, 0);
    // Column 6 is the "f" of "after". The empty target in the second sequence closes the link, so
    // text written later carries none.
    QTest::newRow("after the closing") << QByteArray("\x1b]8;;https://example.com/y\alink\x1b]8;;\a after")
                                       << 80 << QPoint(6, 0) << QString() << QString() << false
                                       << QPoint() << QPoint();
    // The cell lies in text that is itself a URL, but the hyperlink the program wrote wins. The
    // target comes from the escape sequence, and the text is what the screen shows.
    QTest::newRow("hyperlink over a url") << QByteArray("\x1b]8;;file:///etc/passwd\ahttps://example.com/\x1b]8;;\a")
                                          << 80 << QPoint(3, 0) << QString("file:///etc/passwd")
                                          << QString("https://example.com/") << true << QPoint(0, 0) << QPoint(20, 0);
    // Parameters other than id are passed over. A written hyperlink may also use ssh, a scheme
    // that is not picked up when it only appears in the text.
    QTest::newRow("hyperlink, other params") << QByteArray("\x1b]8;foo=bar:id=z;ssh://host\ax\x1b]8;;\a")
                                             << 80 << QPoint(0, 0) << QString("ssh://host") << QString("x")
                                             << true << QPoint(0, 0) << QPoint(1, 0);
    // The 18 digits leave two cells on row 0, so "ab" goes there and "cd" wraps to row 1. The link
    // is one piece from (18, 0) to (2, 1), whichever row is asked.
    QTest::newRow("hyperlink, wrapped") << QByteArray("123456789012345678\x1b]8;;https://e.example/\aabcd\x1b]8;;\a")
                                        << 20 << QPoint(1, 1) << QString("https://e.example/") << QString("abcd")
                                        << true << QPoint(18, 0) << QPoint(2, 1);
    QTest::newRow("hyperlink target too long") << QByteArray("\x1b]8;;https://e.example/" + QByteArray(1 << 20, 'a') + "\alink\x1b]8;;\a")
                                               << 80 << QPoint(1, 0) << QString() << QString() << false
                                               << QPoint() << QPoint();
    // The filler alone is as long as the limit, and the 18 characters before it take the target
    // over. Such a target gives no link at all, not a shortened one that would lead elsewhere.
    QTest::newRow("hyperlink target over the limit") << QByteArray("\x1b]8;;https://e.example/" + QByteArray(TerminalLinks::TargetLimit, 'a') + "\alink\x1b]8;;\a")
                                                     << 80 << QPoint(1, 0) << QString() << QString() << false
                                                     << QPoint() << QPoint();
    QTest::newRow("hyperlink target with a space") << QByteArray("\x1b]8;;https://e.example/a b\alink\x1b]8;;\a")
                                                   << 80 << QPoint(1, 0) << QString() << QString() << false
                                                   << QPoint() << QPoint();
    // The carriage return goes back to column 0 and ESC [K erases to the end of the line. Erasing
    // must remove the link from the cells along with their text.
    QTest::newRow("erased hyperlink") << QByteArray("\x1b]8;;https://e.example/\alink\x1b]8;;\a\r\x1b[K")
                                      << 80 << QPoint(1, 0) << QString() << QString() << false
                                      << QPoint() << QPoint();
}

void tst_TerminalLinks::linkAtCell()
{
    QFETCH(QByteArray, output);
    QFETCH(int, columns);
    QFETCH(QPoint, cell);
    QFETCH(QString, target);

    TerminalCore core(24, columns);
    core.feed(output.constData(), size_t(output.size()));
    const qint64 base = core.grid().linesScrolledOff();
    const std::optional<TerminalLink> link =
        TerminalLinkFinder::linkAt(core.grid(), base + cell.y(), cell.x());
    // An empty target in the table means that no link is expected. This check comes before the
    // early return, so a missing link fails a row that wants one, and an unexpected link fails a
    // row that wants none.
    QCOMPARE(link.has_value(), !target.isEmpty());
    if (!link)
        return;
    QFETCH(QString, text);
    QFETCH(bool, hyperlink);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QCOMPARE(link->target, target);
    QCOMPARE(link->text, text);
    QCOMPARE(link->hyperlink, hyperlink);
    // Found positions count from the first line ever written, so the base is taken off again to
    // compare them with screen rows.
    QCOMPARE(link->from.line - base, qint64(from.y()));
    QCOMPARE(link->from.column, from.x());
    QCOMPARE(link->to.line - base, qint64(to.y()));
    QCOMPARE(link->to.column, to.x());
}

// A program that writes a million links, each with its own target, leaves a table no larger
// than its bound, and the link it wrote last still works.
void tst_TerminalLinks::millionLinksStayBounded()
{
    TerminalCore core(24, 80);
    QByteArray chunk;
    // Each link covers a single "x" and has its own id and target, so no two can share an entry in
    // the table.
    for (int i = 0; i < 1000000; ++i) {
        chunk += "\x1b]8;id=" + QByteArray::number(i) + ";https://e.example/" + QByteArray::number(i)
                 + "\x1b\\x\x1b]8;;\x1b\\";
        // After 80 links the row is full and a line break starts the next one. The million cells
        // make 12500 rows on a 24-row screen, so nearly all of them scroll off.
        if (i % 80 == 79)
            chunk += "\r\n";
        // Output goes in by pieces of a little over 64 KiB, and the bound is checked after each,
        // so the table may not outgrow it even for a while in the middle of the run.
        if (chunk.size() > 1 << 16) {
            core.feed(chunk.constData(), size_t(chunk.size()));
            chunk.clear();
            QVERIFY(core.grid().links().size() < TerminalLinks::Capacity);
        }
    }
    // This goes after whatever the loop left unfed. As 1000000 is a multiple of 80, the loop ended
    // with a line break, and "L" lands in column 0 of a new row.
    chunk += "\x1b]8;;https://e.example/last\x1b\\L\x1b]8;;\x1b\\";
    core.feed(chunk.constData(), size_t(chunk.size()));
    QVERIFY(core.grid().links().size() < TerminalLinks::Capacity);
    // The cursor stands one cell past the "L", so the column before it is the linked cell.
    const std::optional<TerminalLink> link = TerminalLinkFinder::linkAt(
        core.grid(), core.grid().linesScrolledOff() + core.cursorRow(), core.cursorColumn() - 1);
    QVERIFY(link);
    QCOMPARE(link->target, QString("https://e.example/last"));
}

// The test runs with an application object but no GUI. The .moc file is included below because the
// class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(tst_TerminalLinks)
#include "tst_terminallinks.moc"
