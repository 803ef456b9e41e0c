#include "terminal/vtparser.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTest>

#include <string_view>

namespace {

// Every call the parser makes, one line each, adjacent print runs joined: how a run is cut into
// print calls depends on where the reads end, which is not the parser's to promise.
class RecordingHandler : public VtHandler
{
public:
    QStringList calls;
    std::size_t longestRun = 0;
    VtParams lastParams;

    void print(const char32_t *chars, std::size_t count) override
    {
        longestRun = std::max(longestRun, count);
        QString text;
        for (std::size_t i = 0; i < count; ++i) {
            if (chars[i] >= 0x20 && chars[i] < 0x7f)
                text += QChar(char16_t(chars[i]));
            else
                text += QStringLiteral("<U+%1>").arg(uint(chars[i]), 4, 16, QChar('0')).toUpper();
        }
        if (!calls.isEmpty() && calls.last().startsWith(QLatin1String("print "))) {
            calls.last() += text;
            return;
        }
        calls << QStringLiteral("print ") + text;
    }
    void execute(unsigned char control) override
    {
        calls << QStringLiteral("execute %1").arg(uint(control), 2, 16, QChar('0'));
    }
    void csi(const VtParams &params, const VtIntermediates &intermediates, char final) override
    {
        lastParams = params;
        calls << QStringLiteral("csi %1 \"%2\" %3")
                     .arg(describe(params, intermediates), latin1(intermediates.bytes()),
                          QChar(final));
    }
    void esc(const VtIntermediates &intermediates, char final) override
    {
        calls << QStringLiteral("esc \"%1\" %2").arg(latin1(intermediates.bytes()), QChar(final));
    }
    void osc(std::string_view payload, bool endedByBell) override
    {
        calls << QStringLiteral("osc %1 %2").arg(describe(payload), endedByBell ? "bel" : "st");
    }
    void dcs(const VtParams &params, const VtIntermediates &intermediates, char final,
             std::string_view payload) override
    {
        lastParams = params;
        calls << QStringLiteral("dcs %1 \"%2\" %3 %4")
                     .arg(describe(params, intermediates), latin1(intermediates.bytes()),
                          QChar(final), describe(payload));
    }

    // "?1;2:3" for a marker and parameters, omitted fields left empty; "-" for none at all.
    static QString describe(const VtParams &params, const VtIntermediates &intermediates)
    {
        QString text;
        if (intermediates.marker())
            text += QChar(intermediates.marker());
        for (int i = 0; i < params.count(); ++i) {
            if (i > 0)
                text += params.isSubParameter(i) ? ':' : ';';
            if (!params.isOmitted(i))
                text += QString::number(params.at(i));
        }
        return text.isEmpty() ? QStringLiteral("-") : text;
    }
    // Quoted, bytes outside printable ASCII as \xNN; a long payload by its length and digest.
    static QString describe(std::string_view payload)
    {
        if (payload.size() > 64) {
            const QByteArray bytes(payload.data(), qsizetype(payload.size()));
            return QStringLiteral("[%1 bytes %2]")
                .arg(payload.size())
                .arg(QString::fromLatin1(
                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
        }
        QString text = QStringLiteral("\"");
        for (const char c : payload) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte < 0x7f)
                text += QChar(byte);
            else
                text += QStringLiteral("\\x%1").arg(byte, 2, 16, QChar('0'));
        }
        return text + '"';
    }
    void cursorAddress(int row, int column) override
    {
        calls << QStringLiteral("address %1 %2").arg(row).arg(column);
    }
    static QString latin1(std::string_view bytes)
    {
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    }
};

QStringList parsedInPieces(const QByteArray &input, const QList<qsizetype> &cuts, bool vt52)
{
    RecordingHandler handler;
    VtParser parser(handler);
    parser.setVt52(vt52);
    qsizetype start = 0;
    for (const qsizetype cut : cuts) {
        parser.feed(input.constData() + start, std::size_t(cut - start));
        start = cut;
    }
    parser.feed(input.constData() + start, std::size_t(input.size() - start));
    return handler.calls;
}

// Feeds input whole, a byte at a time, cut in two at every point (short inputs) and cut at
// random points, and compares each with the expected calls.
void checkEverySplit(const QByteArray &input, const QStringList &expected, bool vt52 = false)
{
    QCOMPARE(parsedInPieces(input, {}, vt52), expected);

    QList<qsizetype> everyByte;
    for (qsizetype i = 1; i < input.size(); ++i)
        everyByte << i;
    const QStringList bytewise = parsedInPieces(input, everyByte, vt52);
    QVERIFY2(bytewise == expected, qPrintable("byte by byte: " + bytewise.join(" | ")));

    if (input.size() <= 256) {
        for (qsizetype cut = 1; cut < input.size(); ++cut) {
            const QStringList halves = parsedInPieces(input, {cut}, vt52);
            QVERIFY2(halves == expected,
                     qPrintable(QStringLiteral("cut at %1: ").arg(cut) + halves.join(" | ")));
        }
    }

    QRandomGenerator random(quint32(input.size()));
    for (int round = 0; round < 8 && input.size() > 1; ++round) {
        QList<qsizetype> cuts;
        for (qsizetype at = 0;;) {
            at += 1 + random.bounded(int(qMax<qsizetype>(1, input.size() / 4)));
            if (at >= input.size())
                break;
            cuts << at;
        }
        const QStringList pieces = parsedInPieces(input, cuts, vt52);
        QVERIFY2(pieces == expected, qPrintable("random cuts: " + pieces.join(" | ")));
    }
}

void addRow(const char *name, const QByteArray &input, const QStringList &expected)
{
    QTest::newRow(name) << input << expected;
}

QByteArray joined(int first, int count, char separator)
{
    QByteArrayList values;
    for (int i = 0; i < count; ++i)
        values << QByteArray::number(first + i);
    return values.join(separator);
}

QString oscPayloadOfLength(qsizetype length, QByteArray *payload)
{
    *payload = "52;c;" + QByteArray(length - 5, 'A');
    return RecordingHandler::describe(std::string_view(payload->constData(), payload->size()));
}

} // namespace

class tst_VtParser : public QObject
{
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void csi_data();
    void csi();
    void esc_data();
    void esc();
    void vt52_data();
    void vt52();
    void strings_data();
    void strings();
    void utf8_data();
    void utf8();
    void cancel_data();
    void cancel();
    void parameterAccessors_data();
    void parameterAccessors();
    void recordedStreams_data();
    void recordedStreams();
    void printRunsAreBoundedAndHandedOnAtOnce();
    void unfinishedCharacterWaitsForTheNextRead();
    void resetDropsAnUnfinishedSequence();
};

#define SPLIT_TEST(name)                                                                           \
    void tst_VtParser::name()                                                                      \
    {                                                                                              \
        QFETCH(QByteArray, input);                                                                 \
        QFETCH(QStringList, expected);                                                             \
        checkEverySplit(input, expected);                                                          \
    }

SPLIT_TEST(controls)
SPLIT_TEST(csi)
SPLIT_TEST(esc)
SPLIT_TEST(strings)
SPLIT_TEST(utf8)
SPLIT_TEST(cancel)

void tst_VtParser::controls_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    addRow("text, CR, LF, BS, HT, BEL", "a\r\n\b\t\x07z",
           {"print a", "execute 0d", "execute 0a", "execute 08", "execute 09", "execute 07",
            "print z"});
    addRow("NUL and the other C0 controls are executed", QByteArray("\x00\x01\x1f", 3),
           {"execute 00", "execute 01", "execute 1f"});
    addRow("DEL is ignored", "a\x7f" "b", {"print ab"});
    // Text is taken eight bytes at a time: a byte that is not printable ASCII stops it anywhere
    // in the eight.
    addRow("DEL amid a long run of text is ignored", "abcdefghij\x7fklmnopqrstu",
           {"print abcdefghijklmnopqrstu"});
    addRow("a C0 control amid a long run of text runs", "abcdefghijk\x1flmnopqrstu",
           {"print abcdefghijk", "execute 1f", "print lmnopqrstu"});
    addRow("a UTF-8 character amid a long run of text", "abcdefghijklm\xc3\xa9nopqrstuvw",
           {"print abcdefghijklm<U+00E9>nopqrstuvw"});
    addRow("a C0 control inside a CSI runs, the CSI goes on", "\x1b[1\n2H",
           {"execute 0a", "csi 12 \"\" H"});
    addRow("a C0 control inside an escape runs, the escape goes on", "\x1b\r(B",
           {"execute 0d", "esc \"(\" B"});
    addRow("DEL inside a CSI is ignored", "\x1b[1\x7f;2H", {"csi 1;2 \"\" H"});
    addRow("ESC Fe is the C1 control", "\x1b" "D\x1b" "E\x1bH\x1bM\x1bN\x1bO\x1bV\x1bW\x1bZ",
           {"execute 84", "execute 85", "execute 88", "execute 8d", "execute 8e", "execute 8f",
            "execute 96", "execute 97", "execute 9a"});
    addRow("ST alone has nothing to end", "a\x1b\\b", {"print ab"});
    addRow("an 8-bit CSI byte is no CSI", "\x9b" "31m", {"print <U+FFFD>31m"});
    addRow("an 8-bit IND byte is no IND", "a\x84z", {"print a<U+FFFD>z"});
    addRow("8-bit OSC and DCS bytes open no string", "\x9d" "0;t\x07\x90q",
           {"print <U+FFFD>0;t", "execute 07", "print <U+FFFD>q"});
}

void tst_VtParser::csi_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    // Fields and defaults.
    addRow("no parameters", "\x1b[m", {"csi - \"\" m"});
    addRow("one parameter", "\x1b[31m", {"csi 31 \"\" m"});
    addRow("empty first field", "\x1b[;5H", {"csi ;5 \"\" H"});
    addRow("empty last field", "\x1b[5;H", {"csi 5; \"\" H"});
    addRow("two empty fields", "\x1b[;m", {"csi ; \"\" m"});
    addRow("an explicit 0 is not omitted", "\x1b[0;m", {"csi 0; \"\" m"});
    addRow("leading zeros", "\x1b[0007m", {"csi 7 \"\" m"});
    addRow("final bytes from @ to ~", "\x1b[1@\x1b[2~\x1b[3`",
           {"csi 1 \"\" @", "csi 2 \"\" ~", "csi 3 \"\" `"});
    addRow("repeat before anything was printed", "\x1b[b", {"csi - \"\" b"});

    // Private markers and intermediates.
    addRow("DEC private mode", "\x1b[?1049h", {"csi ?1049 \"\" h"});
    addRow("every parameter of a mode sequence", "\x1b[?1006;1000h", {"csi ?1006;1000 \"\" h"});
    addRow("marker >", "\x1b[>4;2m", {"csi >4;2 \"\" m"});
    addRow("marker =", "\x1b[=c", {"csi = \"\" c"});
    addRow("marker <", "\x1b[<0;10;20M", {"csi <0;10;20 \"\" M"});
    addRow("a marker after a parameter: ignored", "\x1b[1?hX", {"print X"});
    addRow("a second marker: ignored", "\x1b[??1hX", {"print X"});
    addRow("cursor style", "\x1b[2 q", {"csi 2 \" \" q"});
    addRow("marker and intermediate", "\x1b[?5$p", {"csi ?5 \"$\" p"});
    addRow("soft reset", "\x1b[!p", {"csi - \"!\" p"});
    addRow("two intermediates", "\x1b[1 !p", {"csi 1 \" !\" p"});
    addRow("three intermediates: ignored", "\x1b[1 !\"pX", {"print X"});
    addRow("a parameter after an intermediate: ignored", "\x1b[ 1qX", {"print X"});

    // Sub-parameters.
    addRow("colour with colons and an empty colour space", "\x1b[38:2::10:20:30m",
           {"csi 38:2::10:20:30 \"\" m"});
    addRow("colour with semicolons", "\x1b[38;2;10;20;30m", {"csi 38;2;10;20;30 \"\" m"});
    addRow("underline style", "\x1b[4:3m", {"csi 4:3 \"\" m"});
    addRow("sub-parameters between parameters", "\x1b[1;4:3;7m", {"csi 1;4:3;7 \"\" m"});
    addRow("a colon first", "\x1b[:5m", {"csi :5 \"\" m"});

    // Bounds.
    addRow("17 parameters", "\x1b[" + joined(0, 17, ';') + "mX",
           {"csi " + QString::fromLatin1(joined(0, 17, ';')) + " \"\" m", "print X"});
    addRow("32 parameters, all kept", "\x1b[" + joined(1, 32, ';') + "m",
           {"csi " + QString::fromLatin1(joined(1, 32, ';')) + " \"\" m"});
    addRow("40 parameters: the first 32 dispatch", "\x1b[" + joined(1, 40, ';') + "mX",
           {"csi " + QString::fromLatin1(joined(1, 32, ';')) + " \"\" m", "print X"});
    addRow("thousands of parameters", "\x1b[" + QByteArray(20000, ';') + "1mX",
           {"csi " + QString(31, ';') + " \"\" m", "print X"});
    addRow("sub-parameters count toward the limit", "\x1b[4" + QByteArray(":3").repeated(40) + "m",
           {"csi 4" + QString(":3").repeated(31) + " \"\" m"});
    addRow("65535 is kept", "\x1b[65535C", {"csi 65535 \"\" C"});
    addRow("65536 is clamped", "\x1b[65536C", {"csi 65535 \"\" C"});
    addRow("a huge number is clamped", "\x1b[99999999999999999999999999999999;7H",
           {"csi 65535;7 \"\" H"});
    addRow("a huge sub-parameter is clamped", "\x1b[38:5:4294967296m", {"csi 38:5:65535 \"\" m"});
    addRow("ten thousand digits", "\x1b[" + QByteArray(10000, '9') + "X", {"csi 65535 \"\" X"});

    // Interrupted.
    addRow("ESC inside a CSI starts over", "\x1b[1\x1b[2m", {"csi 2 \"\" m"});
    addRow("a non-ASCII character ends a CSI and goes with it", "\x1b[1;\xc3\xa9;4mX",
           {"print ;4mX"});
    addRow("an invalid byte ends a CSI and goes with it", "\x1b[1\xff" "2m", {"print 2m"});
    addRow("a cut character after an ended CSI is dropped too", "\x1b[1\xe2\x82;m",
           {"print ;m"});
}

void tst_VtParser::esc_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    addRow("save and restore the cursor", "\x1b" "7\x1b" "8", {"esc \"\" 7", "esc \"\" 8"});
    addRow("full reset", "\x1b" "c", {"esc \"\" c"});
    addRow("keypad modes", "\x1b=\x1b>", {"esc \"\" =", "esc \"\" >"});
    addRow("G0 line drawing", "\x1b(0", {"esc \"(\" 0"});
    addRow("G1 ASCII", "\x1b)B", {"esc \")\" B"});
    addRow("screen alignment", "\x1b#8", {"esc \"#\" 8"});
    addRow("UTF-8 selection", "\x1b%G", {"esc \"%\" G"});
    addRow("7-bit controls", "\x1b F", {"esc \" \" F"});
    addRow("two intermediates", "\x1b$(B", {"esc \"$(\" B"});
    addRow("three intermediates: ignored", "\x1b !\"TX", {"print X"});
    addRow("ESC ESC: the second one counts", "\x1b\x1b" "7", {"esc \"\" 7"});
    addRow("DEL inside an escape is ignored", "\x1b\x7f" "7", {"esc \"\" 7"});
    addRow("a non-ASCII character ends an escape and goes with it", "\x1b\xc3\xa9J", {"print J"});
    addRow("ESC at the end, text after it", "ab\x1b", {"print ab"});
}

// In VT52 mode ESC and one byte is the whole sequence, and ESC Y takes any two bytes after it.
void tst_VtParser::vt52_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    addRow("cursor moves", "\x1b" "A\x1b" "B\x1b" "C\x1b" "D", {"esc \"\" A", "esc \"\" B", "esc \"\" C", "esc \"\" D"});
    addRow("ESC H is home, not HTS", "\x1bH", {"esc \"\" H"});
    addRow("ESC [ starts no CSI", "\x1b[2J", {"esc \"\" [", "print 2J"});
    addRow("ESC ] starts no OSC", "\x1b]0;t\x07", {"esc \"\" ]", "print 0;t", "execute 07"});
    addRow("ESC P starts no DCS", "\x1bPq", {"esc \"\" P", "print q"});
    addRow("ESC ( takes no intermediate", "\x1b(0", {"esc \"\" (", "print 0"});
    addRow("ESC Y row column", "\x1bY%(x", {"address 5 8", "print x"});
    addRow("ESC Y with controls as coordinates", "\x1bY\x01\x1b" "A", {"address -31 -5", "print A"});
    addRow("ESC Y with high bytes", "\x1bY\xff\x80", {"address 223 96"});
    addRow("controls inside an escape run", "\x1b\rA", {"execute 0d", "esc \"\" A"});
    addRow("ESC Y cut short by nothing waits", "\x1bY ", {});
    addRow("text around", "a\x1bY  b", {"print a", "address 0 0", "print b"});
}

void tst_VtParser::vt52()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    checkEverySplit(input, expected, true);
}

void tst_VtParser::strings_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    // OSC.
    addRow("OSC ended by BEL", "\x1b]0;title\x07", {"osc \"0;title\" bel"});
    addRow("OSC ended by ST", "\x1b]2;t\x1b\\", {"osc \"2;t\" st"});
    addRow("empty OSC", "\x1b]\x07", {"osc \"\" bel"});
    addRow("OSC keeps UTF-8 as it is", "\x1b]0;caf\xc3\xa9\x07", {"osc \"0;caf\\xc3\\xa9\" bel"});
    addRow("U+009C as UTF-8 does not end an OSC", "\x1b]0;a\xc2\x9c" "b\x07",
           {"osc \"0;a\\xc2\\x9cb\" bel"});
    addRow("a raw 0x9C byte does not end an OSC", "\x1b]0;a\x9c" "b\x07",
           {"osc \"0;a\\x9cb\" bel"});
    addRow("C0 controls inside an OSC are ignored", "\x1b]0;a\nb\rc\x07", {"osc \"0;abc\" bel"});
    addRow("DEL inside an OSC is kept", "\x1b]0;a\x7f\x07", {"osc \"0;a\\x7f\" bel"});
    addRow("ESC of another sequence ends an OSC", "\x1b]0;abc\x1b[4mR",
           {"osc \"0;abc\" st", "csi 4 \"\" m", "print R"});
    addRow("hyperlink", "\x1b]8;;http://example.com/\x1b\\link\x1b]8;;\x1b\\",
           {"osc \"8;;http://example.com/\" st", "print link", "osc \"8;;\" st"});
    {
        QByteArray payload;
        const QString described = oscPayloadOfLength(qsizetype(VtParser::MaximumOscLength),
                                                     &payload);
        addRow("OSC 52 at the cap is handed on", "\x1b]" + payload + "\x07X",
               {"osc " + described + " bel", "print X"});
        oscPayloadOfLength(qsizetype(VtParser::MaximumOscLength) + 1, &payload);
        addRow("OSC one byte over the cap is dropped whole", "\x1b]" + payload + "\x1b\\X",
               {"print X"});
        addRow("a dropped OSC leaves the next one alone",
               "\x1b]" + payload + "\x07\x1b]0;t\x07", {"osc \"0;t\" bel"});
    }

    // DCS.
    addRow("status request for an unknown setting", "\x1bP$q\"p\x1b\\", {"dcs - \"$\" q \"\"p\""});
    addRow("DCS with a marker and parameters", "\x1bP>0;1|abc\x1b\\",
           {"dcs >0;1 \"\" | \"abc\""});
    addRow("DCS without a payload", "\x1bPq\x1b\\", {"dcs - \"\" q \"\""});
    addRow("DCS keeps C0 controls and BEL", "\x1bP1$r0m\r\n\x07\x1b\\",
           {"dcs 1 \"$\" r \"0m\\x0d\\x0a\\x07\""});
    addRow("DCS keeps bytes above 0x7F", "\x1bPq\xc3\xa9\x9c\x1b\\",
           {"dcs - \"\" q \"\\xc3\\xa9\\x9c\""});
    addRow("DCS drops DEL", "\x1bPqa\x7f" "b\x1b\\", {"dcs - \"\" q \"ab\""});
    addRow("C0 controls in a DCS header are ignored", "\x1bP1\n;2q\x1b\\", {"dcs 1;2 \"\" q \"\""});
    addRow("DCS with three intermediates: ignored whole", "\x1bP !\"qabc\x1b\\X", {"print X"});
    addRow("DCS with a marker after a parameter: ignored whole", "\x1bP1?qabc\x1b\\X",
           {"print X"});
    addRow("DCS with a parameter after an intermediate: ignored whole", "\x1bP$1qabc\x1b\\X",
           {"print X"});
    addRow("DEL in a DCS header is ignored", "\x1bP1\x7f;2q\x1b\\", {"dcs 1;2 \"\" q \"\""});
    addRow("a non-ASCII character ends a DCS header and goes with it", "\x1bP1;\xc3\xa9qX",
           {"print qX"});
    addRow("DCS ended by ESC of another sequence", "\x1bPqab\x1b[m",
           {"dcs - \"\" q \"ab\"", "csi - \"\" m"});
    addRow("DCS 40 parameters: the first 32", "\x1bP" + joined(1, 40, ';') + "q\x1b\\",
           {"dcs " + QString::fromLatin1(joined(1, 32, ';')) + " \"\" q \"\""});
    {
        const QByteArray atCap(qsizetype(VtParser::MaximumDcsLength), 'x');
        addRow("DCS at the cap is handed on", "\x1bPq" + atCap + "\x1b\\",
               {"dcs - \"\" q " + RecordingHandler::describe(std::string_view(
                                      atCap.constData(), std::size_t(atCap.size())))});
        addRow("DCS one byte over the cap is dropped whole", "\x1bPq" + atCap + "y\x1b\\X",
               {"print X"});
    }

    // SOS, PM and APC.
    addRow("SOS is skipped; BEL does not end it", "\x1bXsos\x07 still\x1b\\P", {"print P"});
    addRow("PM is skipped", "\x1b^pm\x1b\\", {});
    addRow("APC is skipped up to ESC", "\x1b_apc\x1b[1mQ", {"csi 1 \"\" m", "print Q"});
    addRow("a long APC is skipped without a bound", "\x1b_" + QByteArray(3 << 20, 'a') + "\x1b\\X",
           {"print X"});
}

void tst_VtParser::utf8_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    // Valid.
    addRow("two bytes", "\xc3\xa9", {"print <U+00E9>"});
    addRow("three bytes", "\xe2\x82\xac", {"print <U+20AC>"});
    addRow("four bytes", "\xf0\x9f\x98\x80", {"print <U+1F600>"});
    addRow("the highest code point", "\xf4\x8f\xbf\xbf", {"print <U+10FFFF>"});
    addRow("the lowest of each length", "\xc2\xa0\xe0\xa0\x80\xf0\x90\x80\x80",
           {"print <U+00A0><U+0800><U+10000>"});
    addRow("last before and first after the surrogates", "\xed\x9f\xbf\xee\x80\x80",
           {"print <U+D7FF><U+E000>"});
    addRow("mixed with ASCII", "a\xc3\xa9z", {"print a<U+00E9>z"});
    addRow("every length in one run", "a\xc3\xa9" "b\xe4\xb8\x80" "c\xf0\x9f\x98\x80" "d",
           {"print a<U+00E9>b<U+4E00>c<U+1F600>d"});
    addRow("the leads EE and EF", "\xee\x80\x80\xef\xbf\xbd\xef\xbf\xbf",
           {"print <U+E000><U+FFFD><U+FFFF>"});

    // C1 controls written as UTF-8: neither shown nor run (see VtParser::character).
    addRow("U+0092 inside a word", "It\xc2\x92s", {"print Its"});
    addRow("U+0098 in insert mode", "\x1b[4h\xc2\x98" "a", {"csi 4 \"\" h", "print a"});
    addRow("U+009B is no CSI", "x\xc2\x9b" "1my", {"print x1my"});
    addRow("U+0080 and U+009F", "<\xc2\x80\xc2\x9f>", {"print <>"});
    addRow("U+0092 between characters of two bytes", "\xc3\xa9\xc2\x92\xc3\xa9",
           {"print <U+00E9><U+00E9>"});

    // Invalid.
    addRow("a lone continuation byte", "a\x80z", {"print a<U+FFFD>z"});
    addRow("overlong two bytes", "\xc0\xaf\xc1\xbf", {"print <U+FFFD><U+FFFD><U+FFFD><U+FFFD>"});
    addRow("overlong three bytes", "\xe0\x80\xaf", {"print <U+FFFD><U+FFFD><U+FFFD>"});
    addRow("overlong four bytes", "\xf0\x8f\xbf\xbf", {"print <U+FFFD><U+FFFD><U+FFFD><U+FFFD>"});
    addRow("a high surrogate", "\xed\xa0\x80", {"print <U+FFFD><U+FFFD><U+FFFD>"});
    addRow("a low surrogate", "\xed\xbf\xbf", {"print <U+FFFD><U+FFFD><U+FFFD>"});
    addRow("above U+10FFFF", "\xf4\x90\x80\x80", {"print <U+FFFD><U+FFFD><U+FFFD><U+FFFD>"});
    addRow("lead byte F5", "\xf5\x80", {"print <U+FFFD><U+FFFD>"});
    addRow("bytes FE and FF", "\xfe\xff", {"print <U+FFFD><U+FFFD>"});
    addRow("cut short by ASCII", "\xe2\x82" "a", {"print <U+FFFD>a"});
    addRow("a bad continuation inside a run", "ab\xe2\x28\xa1" "cd",
           {"print ab<U+FFFD>(<U+FFFD>cd"});
    addRow("a bad second byte after two-byte characters", "\xc3\xa9\xc3\x28",
           {"print <U+00E9><U+FFFD>("});
    addRow("cut short by a lead byte, which starts afresh", "\xc3\xc3\xa9",
           {"print <U+FFFD><U+00E9>"});
    addRow("cut short by a control", "\xc3\n", {"print <U+FFFD>", "execute 0a"});
    addRow("cut short by ESC", "\xf0\x9f\x98\x1b[m", {"print <U+FFFD>", "csi - \"\" m"});
    addRow("cut short by DEL", "\xc3\x7f" "a", {"print <U+FFFD>a"});
    addRow("unfinished at the end", "ok\xe2\x82", {"print ok"});
}

void tst_VtParser::cancel_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    addRow("CAN in text is executed", "a\x18" "b", {"print a", "execute 18", "print b"});
    addRow("CAN cancels a CSI", "\x1b[1\x18mS", {"execute 18", "print mS"});
    addRow("SUB cancels a CSI", "\x1b[?1\x1ahS", {"execute 1a", "print hS"});
    addRow("SUB cancels an escape", "\x1b(\x1a" "B", {"execute 1a", "print B"});
    addRow("CAN cancels an OSC", "\x1b]0;abc\x18X", {"execute 18", "print X"});
    addRow("SUB cancels a DCS", "\x1bPqabc\x1aX", {"execute 1a", "print X"});
    addRow("CAN cancels a DCS header", "\x1bP1;\x18X", {"execute 18", "print X"});
    addRow("CAN cancels an APC", "\x1b_abc\x18X", {"execute 18", "print X"});
    addRow("SUB cuts a character short", "\xe2\x1a", {"print <U+FFFD>", "execute 1a"});
    addRow("a cancelled OSC leaves the next one alone", "\x1b]0;abc\x18\x1b]0;d\x07",
           {"execute 18", "osc \"0;d\" bel"});
}

void tst_VtParser::parameterAccessors_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("valueOrOne");
    QTest::addColumn<bool>("omitted");
    QTest::addColumn<bool>("subParameter");
    QTest::addColumn<int>("subParameterCount");

    QTest::newRow("no parameters") << QByteArray("\x1b[m") << 0 << 0 << 1 << true << false << 0;
    QTest::newRow("omitted") << QByteArray("\x1b[;5H") << 0 << 0 << 1 << true << false << 0;
    QTest::newRow("zero reads as the default")
        << QByteArray("\x1b[0A") << 0 << 0 << 1 << false << false << 0;
    QTest::newRow("a value") << QByteArray("\x1b[;5H") << 1 << 5 << 5 << false << false << 0;
    QTest::newRow("beyond the count") << QByteArray("\x1b[5H") << 1 << 0 << 1 << true << false << 0;
    QTest::newRow("negative index") << QByteArray("\x1b[5H") << -1 << 0 << 1 << true << false << 0;
    QTest::newRow("a parameter with sub-parameters")
        << QByteArray("\x1b[38:2::10:20:30;1m") << 0 << 38 << 38 << false << false << 5;
    QTest::newRow("an omitted sub-parameter")
        << QByteArray("\x1b[38:2::10:20:30;1m") << 2 << 0 << 1 << true << true << 3;
    QTest::newRow("a sub-parameter")
        << QByteArray("\x1b[38:2::10:20:30;1m") << 5 << 30 << 30 << false << true << 0;
    QTest::newRow("the parameter after the sub-parameters")
        << QByteArray("\x1b[38:2::10:20:30;1m") << 6 << 1 << 1 << false << false << 0;
    QTest::newRow("semicolons make no sub-parameters")
        << QByteArray("\x1b[38;2;10;20;30m") << 0 << 38 << 38 << false << false << 0;
}

void tst_VtParser::parameterAccessors()
{
    QFETCH(QByteArray, input);
    QFETCH(int, index);
    RecordingHandler handler;
    VtParser parser(handler);
    parser.feed(input.constData(), std::size_t(input.size()));
    QCOMPARE(handler.calls.size(), 1);
    const VtParams &params = handler.lastParams;
    QTEST(params.at(index), "value");
    QTEST(params.valueOr(index, 1), "valueOrOne");
    QTEST(params.isOmitted(index), "omitted");
    QTEST(params.isSubParameter(index), "subParameter");
    QTEST(params.subParameterCount(index), "subParameterCount");
}

// What vttest and real programs wrote (the differential corpus): each gives the same calls in
// any pieces as whole.
void tst_VtParser::recordedStreams_data()
{
    QTest::addColumn<QByteArray>("input");
    const QDir corpus(QStringLiteral(MOUSEACTIONS_TERMINAL_CORPUS));
    const QStringList names = corpus.entryList({QStringLiteral("*.bytes")}, QDir::Files);
    QVERIFY2(names.size() >= 100, qPrintable(corpus.path() + ": too few streams"));
    for (const QString &name : names) {
        QFile file(corpus.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QTest::newRow(qPrintable(name)) << file.readAll();
    }
}

void tst_VtParser::recordedStreams()
{
    QFETCH(QByteArray, input);
    checkEverySplit(input, parsedInPieces(input, {}, false));
}

void tst_VtParser::printRunsAreBoundedAndHandedOnAtOnce()
{
    RecordingHandler handler;
    VtParser parser(handler);
    const QByteArray ascii(5000, 'a');
    const QByteArray accented = QByteArray("\xc3\xa9").repeated(3000);
    parser.feed(ascii.constData(), std::size_t(ascii.size()));
    // Everything that arrived is on screen before the next read.
    QCOMPARE(handler.calls, QStringList{"print " + QString(5000, 'a')});
    parser.feed(accented.constData(), std::size_t(accented.size()));
    QCOMPARE(handler.calls.size(), 1);
    QCOMPARE(handler.calls.first().size(), qsizetype(6 + 5000 + 3000 * 8));
    QCOMPARE(handler.longestRun, VtParser::PrintRunLength);
}

void tst_VtParser::unfinishedCharacterWaitsForTheNextRead()
{
    RecordingHandler handler;
    VtParser parser(handler);
    parser.feed("a\xe2\x82", 3);
    QCOMPARE(handler.calls, QStringList{"print a"});
    parser.feed("\xac", 1);
    QCOMPARE(handler.calls, QStringList{"print a<U+20AC>"});
}

void tst_VtParser::resetDropsAnUnfinishedSequence()
{
    RecordingHandler handler;
    VtParser parser(handler);
    parser.feed("\x1b]0;tit", 7);
    parser.reset();
    parser.feed("le\x07", 3);
    parser.feed("\xe2\x82", 2);
    parser.reset();
    parser.feed("\xac" "b", 2);
    QCOMPARE(handler.calls, (QStringList{"print le", "execute 07", "print <U+FFFD>b"}));
}

QTEST_GUILESS_MAIN(tst_VtParser)
#include "tst_vtparser.moc"
