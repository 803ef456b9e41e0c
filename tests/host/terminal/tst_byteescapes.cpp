/*
 * Checks ByteEscapes in both directions: visible() turns text into printable escapes, and parse()
 * turns escapes back into bytes. A test slot runs once per row of the table that its _data twin
 * fills. The round-trip rows go through both calls, the refused rows must make parse() return
 * false, and the alternative rows go through parse() alone. No state passes between rows.
 */
#include "terminal/byteescapes.h"

#include <QtTest>

// The escapes of --macro and of what the host shows of bytes: one table read both ways.
class tst_ByteEscapes : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void parseRefuses_data();
    void parseRefuses();
    void parseAlternatives_data();
    void parseAlternatives();
};

// Every byte a text may hold once shown, as the host shows it; each row read back gives the same
// bytes, so printing and parsing cannot drift apart.
void tst_ByteEscapes::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QStringLiteral("ls -l") << QStringLiteral("ls -l");
    QTest::newRow("carriage return") << QStringLiteral("date\r") << QStringLiteral("date\\r");
    QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
    QTest::newRow("tab") << QStringLiteral("\t") << QStringLiteral("\\t");
    QTest::newRow("escape") << QStringLiteral("\x1b[A") << QStringLiteral("\\e[A");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a\\\\b");
    // The text here is itself a backslash, x41, a backslash and e. Doubling each backslash makes
    // it read back as those six characters instead of as the byte A and an Escape.
    QTest::newRow("backslash before a letter, so no escape is forged")
        << QStringLiteral("\\x41\\e") << QStringLiteral("\\\\x41\\\\e");
    QTest::newRow("NUL") << QString(QChar(0)) << QStringLiteral("\\x00");
    QTest::newRow("other C0 controls") << QStringLiteral("\x01\x07\x1f")
                                       << QStringLiteral("\\x01\\x07\\x1f");
    QTest::newRow("delete") << QStringLiteral("\x7f") << QStringLiteral("\\x7f");
    QTest::newRow("the last printable ASCII") << QStringLiteral(" ~") << QStringLiteral(" ~");
    QTest::newRow("beyond ASCII, kept as UTF-8")
        << QStringLiteral("caf\u00e9 \u4e2d") << QStringLiteral("caf\u00e9 \u4e2d");
    QString everyAscii;
    QString everyAsciiShown;
    // All 128 characters go into one string, so escapes also stand directly next to one another,
    // such as \x01 followed by \x02.
    for (int c = 0; c < 0x80; ++c) {
        everyAscii += QChar(c);
        // The named escapes are tested before the range below 0x20, because \r, \n, \t and 0x1b
        // lie in that range too and would otherwise be expected as hex.
        everyAsciiShown += c == '\r'   ? QStringLiteral("\\r")
                           : c == '\n' ? QStringLiteral("\\n")
                           : c == '\t' ? QStringLiteral("\\t")
                           : c == 0x1b ? QStringLiteral("\\e")
                           : c == '\\' ? QStringLiteral("\\\\")
                           : c < 0x20 || c == 0x7f
                               ? QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'))
                               : QString(QChar(c));
    }
    QTest::newRow("every ASCII character") << everyAscii << everyAsciiShown;
}

void tst_ByteEscapes::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ByteEscapes::visible(text), shown);
    QByteArray bytes;
    QVERIFY2(ByteEscapes::parse(shown, &bytes), qPrintable(shown));
    QCOMPARE(bytes, text.toUtf8());
}

void tst_ByteEscapes::parseRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a lone backslash at the end") << QStringLiteral("ls\\");
    QTest::newRow("unknown escape") << QStringLiteral("\\q");
    QTest::newRow("upper-case letter") << QStringLiteral("\\R");
    QTest::newRow("hex with no digits") << QStringLiteral("\\x");
    QTest::newRow("short hex at the end") << QStringLiteral("\\x4");
    QTest::newRow("bad hex") << QStringLiteral("\\xzz");
    QTest::newRow("one bad hex digit") << QStringLiteral("\\x4g");
    QTest::newRow("signed hex") << QStringLiteral("\\x+1");
    QTest::newRow("hex with a space") << QStringLiteral("\\x 1");
    // The fault stands after five good escapes, so a parser that wrote its output as it went would
    // have changed the caller's bytes by then.
    QTest::newRow("a fault after good escapes") << QStringLiteral("\\r\\n\\t\\e\\\\\\q");
}

void tst_ByteEscapes::parseRefuses()
{
    QFETCH(QString, text);
    // Filled beforehand, so that a refused parse which clears or partly fills its output is
    // noticed.
    QByteArray bytes("unchanged");
    QVERIFY(!ByteEscapes::parse(text, &bytes));
    QCOMPARE(bytes, QByteArray("unchanged"));
}

// What a person may type that the host never shows that way.
void tst_ByteEscapes::parseAlternatives_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Hex digits may be of either case, as in 1B, although the letter that names an escape may
    // not.
    QTest::newRow("hex for a named byte") << QStringLiteral("\\x0d\\x1B") << QByteArray("\r\x1b");
    QTest::newRow("hex for printable text") << QStringLiteral("\\x41\\x7e") << QByteArray("A~");
    QTest::newRow("hex beyond ASCII, a raw byte") << QStringLiteral("\\xff") << QByteArray("\xff");
    // An escape takes exactly two digits: \x411 is 0x41, the letter A, and then a plain 1.
    QTest::newRow("hex followed by a digit") << QStringLiteral("\\x411") << QByteArray("A1");
    // Empty text is no fault: parse() succeeds and gives no bytes.
    QTest::newRow("empty") << QString() << QByteArray();
}

void tst_ByteEscapes::parseAlternatives()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QByteArray parsed;
    QVERIFY(ByteEscapes::parse(text, &parsed));
    QCOMPARE(parsed, bytes);
}

QTEST_GUILESS_MAIN(tst_ByteEscapes)
#include "tst_byteescapes.moc"
