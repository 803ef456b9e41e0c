/*
 * Two table-driven tests for the terminal's colours. One parses colour text in each accepted
 * notation and checks the 24-bit result, or that bad text is refused and the output left alone.
 * The other runs a row's OSC commands in order against one new palette, gathers the replies and
 * notes whether any command reported a change. Later commands in a row see what earlier ones set,
 * so a set or reset is checked by the query that follows it.
 */
#include "terminal/terminalpalette.h"

#include <QtTest>

// The colours as a program sets and asks for them (OSC 4, 5, 10-19 and their resets), compared
// with what xterm 379 answers on a 24-bit screen.
class tst_TerminalPalette : public QObject
{
    Q_OBJECT

private slots:
    void parseColour_data();
    void parseColour();
    void commands_data();
    void commands();
};

namespace {

using Rgb = TerminalPalette::Rgb;
// The expected colours are packed by the palette's own function, so the tables do not depend on
// the order of the channels inside an Rgb.
constexpr auto rgbOf = TerminalPalette::rgbOf;

} // namespace

void tst_TerminalPalette::parseColour_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("colour");

    // Adds a row that must parse. The cast matches the uint column, as QFETCH needs the exact type
    // the column was declared with.
    const auto row = [](const char *name, const QByteArray &text, Rgb colour) {
        QTest::newRow(name) << text << true << uint(colour);
    };
    // Adds a row that must be refused. The 0 only fills the column: parseColour() does not compare
    // with it when valid is false.
    const auto invalid = [](const char *name, const QByteArray &text) {
        QTest::newRow(name) << text << false << 0u;
    };
    // rgb:R/G/B, each channel 1 to 4 hex digits scaled from its own width to 16 bits, of
    // which a 24-bit screen keeps the high byte.
    row("rgb, 2 digits", "rgb:ff/80/00", rgbOf(0xff, 0x80, 0x00));
    // Scaling repeats a single digit: 8 of 15 becomes 0x8888 of 0xffff, whose high byte is 0x88.
    // Padding with zeros would give 0x80, which is what the # form does below.
    row("rgb, 1 digit", "rgb:f/8/0", rgbOf(0xff, 0x88, 0x00));
    row("rgb, 3 digits", "rgb:fff/800/000", rgbOf(0xff, 0x80, 0x00));
    // 0x7ff of 0xfff scales to about 0x7ff7, and the high byte is 0x7f. Rounding to the nearest
    // byte would give 0x80, so this row tells dropping the low byte from rounding.
    row("rgb, 3 digits just under half", "rgb:7ff/0/0", rgbOf(0x7f, 0x00, 0x00));
    row("rgb, 4 digits, the low byte dropped", "rgb:ff7f/80ff/0", rgbOf(0xff, 0x80, 0x00));
    row("rgb, 4 digits", "rgb:ffff/8080/0000", rgbOf(0xff, 0x80, 0x00));
    // Each channel is scaled by its own width: f gives 0xffff, 80 gives 0x8080 and 8000 stays as
    // it is.
    row("rgb, widths mixed", "rgb:f/80/8000", rgbOf(0xff, 0x80, 0x80));
    row("rgb, prefix in capitals", "RGB:f/0/0", rgbOf(0xff, 0x00, 0x00));
    row("rgb, upper case", "rgb:AB/cD/eF", rgbOf(0xab, 0xcd, 0xef));
    // #RGB: the digits given are the high ones.
    row("#, 1 digit", "#f80", rgbOf(0xf0, 0x80, 0x00));
    row("#, 2 digits", "#ff8000", rgbOf(0xff, 0x80, 0x00));
    // Nine digits make three a channel: 888 is taken as 0x8880, and its high byte is 0x88.
    row("#, 3 digits", "#fff888000", rgbOf(0xff, 0x88, 0x00));
    row("#, 4 digits", "#ffff88880000", rgbOf(0xff, 0x88, 0x00));
    row("#, 3 digits just under half", "#7ff000000", rgbOf(0x7f, 0x00, 0x00));
    // Names from rgb.txt, in any case, spaces where rgb.txt has them.
    row("name", "red", rgbOf(0xff, 0x00, 0x00));
    row("name, capitalised", "Red", rgbOf(0xff, 0x00, 0x00));
    row("name, joined", "DarkSlateGray", rgbOf(0x2f, 0x4f, 0x4f));
    // A name of several words may be written joined or with all its spaces. A mix such as "dark
    // slategray" is refused further down.
    row("name, with spaces", "dark slate gray", rgbOf(0x2f, 0x4f, 0x4f));
    row("name, in capitals", "DARKSLATEGRAY", rgbOf(0x2f, 0x4f, 0x4f));
    row("name, grey spelt with e", "darkslategrey", rgbOf(0x2f, 0x4f, 0x4f));
    row("name, numbered grey", "gray50", rgbOf(0x7f, 0x7f, 0x7f));
    row("name, the longest", "light goldenrod yellow", rgbOf(0xfa, 0xfa, 0xd2));
    row("name, the first", "alice blue", rgbOf(0xf0, 0xf8, 0xff));
    row("name, the last", "YellowGreen", rgbOf(0x9a, 0xcd, 0x32));
    // rgbi: intensities 0 to 1, shown as sRGB.
    row("rgbi", "rgbi:1/0/0.5", rgbOf(0xff, 0x00, 0xbc));
    // A number may lack its leading zero or have an exponent. Intensities are linear, so they pass
    // through the sRGB curve: 0.5 becomes about 0.735, times 255 gives 188, or 0xbc, and 0.1 gives
    // 89, or 0x59.
    row("rgbi, numbers as C writes them", "rgbi:.5/1e-1/0", rgbOf(0xbc, 0x59, 0x00));
    // The CIE forms, relative to D65: the white and the black of each, and one colour in
    // every form, which must agree.
    row("CIEXYZ, white", "CIEXYZ:0.95047/1/1.08883", rgbOf(0xff, 0xff, 0xff));
    row("CIEXYZ, black", "CIEXYZ:0/0/0", rgbOf(0x00, 0x00, 0x00));
    row("CIEXYZ, sRGB's red", "ciexyz:0.4124/0.2126/0.0193", rgbOf(0xff, 0x00, 0x00));
    // Red comes out far above 1 and green below 0, so each channel is clipped by itself to 0xff
    // and 0x00. Blue is within range and keeps its value.
    row("CIEXYZ, beyond the gamut clipped", "CIEXYZ:2/0.3/0.4", rgbOf(0xff, 0x00, 0xb7));
    row("CIEXYZ, a colour", "CIEXYZ:0.2/0.3/0.4", rgbOf(0x00, 0xa7, 0xa4));
    // This and the forms below are worked out from X 0.2, Y 0.3, Z 0.4. Here u is 4X / (X + 15Y +
    // 3Z) = 0.8 / 5.9 = 0.13559, and v is 9Y / 5.9 = 0.45763.
    row("CIEuvY, the same colour", "CIEuvY:0.13559/0.45763/0.3", rgbOf(0x00, 0xa7, 0xa4));
    // x and y are the shares of X and Y in the sum 0.9: 0.2 / 0.9 and 0.3 / 0.9.
    row("CIExyY, the same colour", "CIExyY:0.22222/0.33333/0.3", rgbOf(0x00, 0xa7, 0xa4));
    row("CIELab, the same colour", "CIELab:61.6542/-37.3213/-9.3531", rgbOf(0x00, 0xa7, 0xa4));
    row("CIELuv, the same colour", "CIELuv:61.6542/-49.8910/-8.5835", rgbOf(0x00, 0xa7, 0xa4));
    row("TekHVC, the same colour", "TekHVC:187.0082/61.6542/29.2344", rgbOf(0x00, 0xa7, 0xa4));
    row("CIELab, white", "CIELab:100/0/0", rgbOf(0xff, 0xff, 0xff));
    // At this lightness the CIE curve is a straight line, not a cube: 5 / 903.3 gives Y of about
    // 0.0055, which the sRGB curve turns into 17, or 0x11.
    row("CIELab, dark grey", "CIELab:5/0/0", rgbOf(0x11, 0x11, 0x11));
    // With lightness 0 the result is black whatever u and v are. The usual formula divides by the
    // lightness, so 0 needs a case of its own.
    row("CIELuv, black", "CIELuv:0/10/10", rgbOf(0x00, 0x00, 0x00));
    row("CIEuvY, white", "CIEuvY:0.1978/0.4683/1", rgbOf(0xff, 0xff, 0xff));
    row("CIExyY, white", "CIExyY:0.3127/0.329/1", rgbOf(0xff, 0xff, 0xff));
    row("TekHVC, white", "TekHVC:0/100/0", rgbOf(0xff, 0xff, 0xff));
    row("TekHVC, black", "TekHVC:0/0/0", rgbOf(0x00, 0x00, 0x00));
    // 547.0082 is 187.0082 plus a full turn of 360 degrees, so the hue wraps round and is not
    // refused.
    row("TekHVC, hue past a turn", "TekHVC:547.0082/61.6542/29.2344", rgbOf(0x00, 0xa7, 0xa4));
    invalid("empty", "");
    invalid("not a name", "reddish");
    invalid("name, a space before", " red");
    invalid("name, a space after", "red ");
    invalid("name, spaces where rgb.txt has none", "dark slategray");
    // One letter longer than the longest name, next to a name of 4000 bytes: length alone must not
    // upset the lookup, and a name must match to its end, not just at its start.
    invalid("name, longer than any", "light goldenrod yellowx");
    invalid("name, long", QByteArray(4000, 'a'));
    invalid("rgb, two channels", "rgb:ff/80");
    invalid("rgb, four channels", "rgb:ff/80/00/11");
    invalid("rgb, an empty channel", "rgb:/80/00");
    invalid("rgb, 5 digits", "rgb:fffff/0/0");
    invalid("rgb, not hex", "rgb:gg/0/0");
    // Common number readers accept a sign or spaces around the digits, but a channel may hold hex
    // digits and nothing else.
    invalid("rgb, a sign", "rgb:-1/0/0");
    invalid("rgb, a space after", "rgb:ff/80/00 ");
    invalid("# alone", "#");
    invalid("#, digits not a multiple of three", "#ff800");
    // Fifteen digits do divide by three, but that makes five a channel, one more than the four
    // allowed. The row before fails the other way, as five digits cannot be shared out.
    invalid("#, 5 digits a channel", "#fffff8888800000");
    invalid("#, not hex", "#ffgg00");
    invalid("rgbi, above 1", "rgbi:1.5/0/0");
    invalid("rgbi, below 0", "rgbi:-0.1/0/0");
    invalid("rgbi, two numbers", "rgbi:1/0");
    invalid("rgbi, a slash after", "rgbi:1/0/0/");
    // NaN compares false with both ends of a range, so a plain test for below 0 or above 1 would
    // let it through.
    invalid("rgbi, not a number", "rgbi:nan/0/0");
    invalid("CIEXYZ, infinite", "CIEXYZ:inf/0/0");
    // A plus is refused, although a minus is read where a form allows negative values, as in the
    // CIELab and CIELuv rows above.
    invalid("CIEXYZ, a sign", "CIEXYZ:+0.1/0/0");
    invalid("CIEXYZ, a space", "CIEXYZ: 0.1/0/0");
    invalid("CIEXYZ, four numbers", "CIEXYZ:0.1/0.1/0.1/0.1");
    // Getting X and Z back from this form divides by v, so v of 0 has no answer. The same holds
    // for y in CIExyY.
    invalid("CIEuvY, no v", "CIEuvY:0.2/0/0.5");
    invalid("CIExyY, no y", "CIExyY:0.3/0/0.5");
    invalid("CIELab, lightness below 0", "CIELab:-5/0/0");
    invalid("CIELab, lightness above 100", "CIELab:101/0/0");
    invalid("CIELuv, lightness above 100", "CIELuv:101/0/0");
    invalid("TekHVC, value above 100", "TekHVC:0/101/0");
    invalid("TekHVC, chroma below 0", "TekHVC:0/50/-1");
    invalid("an unknown form", "HSV:0/0/0");
}

void tst_TerminalPalette::parseColour()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(uint, colour);
    // Starts with a recognisable value, so that the last comparison can tell whether a refused
    // text left it untouched.
    Rgb parsed = 0x12345678;
    // The text goes in with its length, so the parser works on exactly these bytes.
    QCOMPARE(TerminalPalette::parseColour(std::string_view(text.constData(), size_t(text.size())),
                                          &parsed),
             valid);
    QCOMPARE(parsed, valid ? Rgb(colour) : Rgb(0x12345678));
}

void tst_TerminalPalette::commands_data()
{
    QTest::addColumn<QByteArrayList>("commands"); // OSC payloads, each its number first
    QTest::addColumn<bool>("bell"); // ended by BEL, else by ST
    QTest::addColumn<QByteArrayList>("replies");
    // True if at least one command in the row reported a change. It does not compare the palette
    // before and after, so a colour set and then reset still counts as changed.
    QTest::addColumn<bool>("changed");

    // Replies give 16 bits a channel, with the stored byte repeated: 0xcd is sent as cdcd. The
    // reply ends the way the command did, here with BEL.
    QTest::newRow("palette entry") << QByteArrayList{"4;1;?"} << true
                                   << QByteArrayList{"\x1b]4;1;rgb:cdcd/3131/3131\x07"} << false;
    QTest::newRow("palette entry set") << QByteArrayList{"4;1;#ff0000", "4;1;?"} << false
                                       << QByteArrayList{"\x1b]4;1;rgb:ffff/0000/0000\x1b\\"}
                                       << true;
    // One OSC 4 takes several pairs of index and colour. The reset names entry 1 only, so entry 2
    // must still answer with the green set before.
    QTest::newRow("palette entry reset")
        << QByteArrayList{"4;1;#ff0000;2;#00ff00", "104;1", "4;1;?;2;?"} << true
        << QByteArrayList{"\x1b]4;1;rgb:cdcd/3131/3131\x07", "\x1b]4;2;rgb:0000/ffff/0000\x07"}
        << true;
    QTest::newRow("background set") << QByteArrayList{"11;rgb:ff/80/00", "11;?"} << true
                                    << QByteArrayList{"\x1b]11;rgb:ffff/8080/0000\x07"} << true;
    // Each further field of OSC 10 belongs to the next number, so the second question is about 11,
    // the background, and gets a reply of its own.
    QTest::newRow("both default colours")
        << QByteArrayList{"10;?;?"} << true
        << QByteArrayList{"\x1b]10;rgb:d8d8/d8d8/d8d8\x07", "\x1b]11;rgb:1c1c/1c1c/1c1c\x07"}
        << false;
    // The palette.
    QTest::newRow("the cube and the grey ramp") << QByteArrayList{"4;16;?;196;?;231;?;232;?;255;?"}
                                                << false
                                                << QByteArrayList{
                                                       "\x1b]4;16;rgb:0000/0000/0000\x1b\\",
                                                       "\x1b]4;196;rgb:ffff/0000/0000\x1b\\",
                                                       "\x1b]4;231;rgb:ffff/ffff/ffff\x1b\\",
                                                       "\x1b]4;232;rgb:0808/0808/0808\x1b\\",
                                                       "\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\",
                                                   }
                                                << false;
    // The list is worked through from left to right, so a query sees the colour set just before it
    // in the same sequence: 1/2/3 comes back as 1111/2222/3333.
    QTest::newRow("sets and queries in one list")
        << QByteArrayList{"4;3;rgb:1/2/3;3;?;5;#010203;5;?"} << true
        << QByteArrayList{"\x1b]4;3;rgb:1111/2222/3333\x07", "\x1b]4;5;rgb:0101/0202/0303\x07"}
        << true;
    // 104 without an index resets the whole palette. The first and last entries are the ones
    // checked, so a reset that stops one short is noticed.
    QTest::newRow("the whole palette reset")
        << QByteArrayList{"4;0;#ffffff;255;#000000", "104", "4;0;?;255;?"} << true
        << QByteArrayList{"\x1b]4;0;rgb:0000/0000/0000\x07", "\x1b]4;255;rgb:eeee/eeee/eeee\x07"}
        << true;
    // Indexes 256 to 260 are the five special colours, so 261 is the first that is out of range.
    // Entry 1 has been answered by then, but entry 2 comes after the bad index and gets nothing.
    QTest::newRow("an index past the special colours ends the list")
        << QByteArrayList{"4;1;?;261;?;2;?"} << true
        << QByteArrayList{"\x1b]4;1;rgb:cdcd/3131/3131\x07"} << false;
    QTest::newRow("an index that is no number ends the list")
        << QByteArrayList{"4;x;#ffffff;1;?"} << true << QByteArrayList{} << false;
    QTest::newRow("a colour not understood changes nothing")
        << QByteArrayList{"4;1;bogus", "4;1;?"} << true
        << QByteArrayList{"\x1b]4;1;rgb:cdcd/3131/3131\x07"} << false;
    QTest::newRow("an entry without a colour asks nothing") << QByteArrayList{"4;1"} << true
                                                            << QByteArrayList{} << false;
    // What came before the bad colour is kept: entry 1 stays set. The query for entry 3 behind it
    // is not answered, so the only reply comes from the second command.
    QTest::newRow("a colour not understood ends the list")
        << QByteArrayList{"4;1;#123456;2;bogus;3;?", "4;1;?"} << true
        << QByteArrayList{"\x1b]4;1;rgb:1212/3434/5656\x07"} << true;
    QTest::newRow("a palette entry set by name")
        << QByteArrayList{"4;1;DarkSlateGray;2;light goldenrod yellow", "4;1;?;2;?"} << true
        << QByteArrayList{"\x1b]4;1;rgb:2f2f/4f4f/4f4f\x07", "\x1b]4;2;rgb:fafa/fafa/d2d2\x07"}
        << true;
    // The special colours (bold, underline, blink, reverse, italic): OSC 5, or OSC 4 from 256.
    QTest::newRow("special colours")
        << QByteArrayList{"5;0;?;1;?;2;?;3;?;4;?;5;?"} << true
        << QByteArrayList{"\x1b]5;0;rgb:d8d8/d8d8/d8d8\x07", "\x1b]5;1;rgb:d8d8/d8d8/d8d8\x07",
                          "\x1b]5;2;rgb:d8d8/d8d8/d8d8\x07", "\x1b]5;3;rgb:d8d8/d8d8/d8d8\x07",
                          "\x1b]5;4;rgb:d8d8/d8d8/d8d8\x07"}
        << false;
    // "5;0" and "4;256" name the same colour, but each reply repeats the command and index it was
    // asked with.
    QTest::newRow("special colour set, and asked for as a palette entry")
        << QByteArrayList{"5;0;#abcdef", "5;0;?", "4;256;?;260;?"} << false
        << QByteArrayList{"\x1b]5;0;rgb:abab/cdcd/efef\x1b\\", "\x1b]4;256;rgb:abab/cdcd/efef\x1b\\",
                          "\x1b]4;260;rgb:d8d8/d8d8/d8d8\x1b\\"}
        << true;
    QTest::newRow("special colour set as a palette entry")
        << QByteArrayList{"4;260;#abcdef", "5;4;?"} << true
        << QByteArrayList{"\x1b]5;4;rgb:abab/cdcd/efef\x07"} << true;
    QTest::newRow("special colour reset")
        << QByteArrayList{"5;0;#abcdef;1;#fedcba", "105;0", "5;0;?;1;?"} << true
        << QByteArrayList{"\x1b]5;0;rgb:d8d8/d8d8/d8d8\x07", "\x1b]5;1;rgb:fefe/dcdc/baba\x07"}
        << true;
    // 104 with 257 means special colour 1, as 257 - 256 = 1. Only that one goes back to its
    // default, and special colour 0 keeps what was set.
    QTest::newRow("special colour reset as a palette entry")
        << QByteArrayList{"5;0;#abcdef;1;#fedcba", "104;257", "5;0;?;1;?"} << true
        << QByteArrayList{"\x1b]5;0;rgb:abab/cdcd/efef\x07", "\x1b]5;1;rgb:d8d8/d8d8/d8d8\x07"}
        << true;
    // The two bare resets do not reach into each other: 105 clears the special colours and leaves
    // the palette, and 104 in the next row does the opposite.
    QTest::newRow("every special colour reset, the palette kept")
        << QByteArrayList{"5;0;#abcdef;4;#fedcba", "4;1;#010203", "105", "5;0;?;4;?", "4;1;?"}
        << true
        << QByteArrayList{"\x1b]5;0;rgb:d8d8/d8d8/d8d8\x07", "\x1b]5;4;rgb:d8d8/d8d8/d8d8\x07",
                          "\x1b]4;1;rgb:0101/0202/0303\x07"}
        << true;
    QTest::newRow("the whole palette reset, the special colours kept")
        << QByteArrayList{"5;0;#abcdef", "104", "5;0;?"} << true
        << QByteArrayList{"\x1b]5;0;rgb:abab/cdcd/efef\x07"} << true;
    // The special colours run from 0 to 4. Index 5 is neither set nor answered, so nothing is
    // reported as changed.
    QTest::newRow("no special colour past the fifth") << QByteArrayList{"5;5;#abcdef", "5;5;?"} << true
                                                       << QByteArrayList{} << false;
    // The default colours.
    QTest::newRow("foreground, then background, in one sequence")
        << QByteArrayList{"10;#010203;#040506", "10;?", "11;?"} << false
        << QByteArrayList{"\x1b]10;rgb:0101/0202/0303\x1b\\", "\x1b]11;rgb:0404/0505/0606\x1b\\"}
        << true;
    QTest::newRow("background, then cursor")
        << QByteArrayList{"11;?;?"} << true
        << QByteArrayList{"\x1b]11;rgb:1c1c/1c1c/1c1c\x07", "\x1b]12;rgb:d8d8/d8d8/d8d8\x07"}
        << false;
    // 19 is the last of these numbers. The second question would fall on 20, which has no colour,
    // so it gets no reply.
    QTest::newRow("nothing after the highlighted text's colour")
        << QByteArrayList{"19;?;?"} << true << QByteArrayList{"\x1b]19;rgb:1c1c/1c1c/1c1c\x07"}
        << false;
    QTest::newRow("a default colour not understood changes nothing")
        << QByteArrayList{"10;bogus", "10;?"} << true
        << QByteArrayList{"\x1b]10;rgb:d8d8/d8d8/d8d8\x07"} << false;
    // Shows the default of each number from 10 to 19. Those without a colour of their own yet
    // answer with the default foreground, d8, or background, 1c. Questions past 19 are dropped.
    QTest::newRow("every dynamic colour in one sequence")
        << QByteArrayList{"10;?;?;?;?;?;?;?;?;?;?;?"} << false
        << QByteArrayList{"\x1b]10;rgb:d8d8/d8d8/d8d8\x1b\\", "\x1b]11;rgb:1c1c/1c1c/1c1c\x1b\\",
                          "\x1b]12;rgb:d8d8/d8d8/d8d8\x1b\\", "\x1b]13;rgb:d8d8/d8d8/d8d8\x1b\\",
                          "\x1b]14;rgb:1c1c/1c1c/1c1c\x1b\\", "\x1b]15;rgb:d8d8/d8d8/d8d8\x1b\\",
                          "\x1b]16;rgb:1c1c/1c1c/1c1c\x1b\\", "\x1b]17;rgb:d8d8/d8d8/d8d8\x1b\\",
                          "\x1b]18;rgb:d8d8/d8d8/d8d8\x1b\\", "\x1b]19;rgb:1c1c/1c1c/1c1c\x1b\\"}
        << false;
    // Unlike in an OSC 4 list, a bad colour does not stop the rest. Its field still uses up number
    // 10, so the question after it is about 11.
    QTest::newRow("a dynamic colour not understood is passed over")
        << QByteArrayList{"10;bogus;?"} << true << QByteArrayList{"\x1b]11;rgb:1c1c/1c1c/1c1c\x07"}
        << false;
    QTest::newRow("cursor colour set") << QByteArrayList{"12;red", "12;?"} << true
                                       << QByteArrayList{"\x1b]12;rgb:ffff/0000/0000\x07"} << true;
    QTest::newRow("cursor colour reset") << QByteArrayList{"12;red", "112", "12;?"} << true
                                         << QByteArrayList{"\x1b]12;rgb:d8d8/d8d8/d8d8\x07"} << true;
    // Seven different values go to 13 to 19 and are all read back, so two numbers that shared one
    // store would show up.
    QTest::newRow("pointer, Tek and highlight colours kept")
        << QByteArrayList{"13;#010101;#020202;#030303;#040404;#050505;#060606;#070707", "13;?;?;?;?;?;?;?"}
        << true
        << QByteArrayList{"\x1b]13;rgb:0101/0101/0101\x07", "\x1b]14;rgb:0202/0202/0202\x07",
                          "\x1b]15;rgb:0303/0303/0303\x07", "\x1b]16;rgb:0404/0404/0404\x07",
                          "\x1b]17;rgb:0505/0505/0505\x07", "\x1b]18;rgb:0606/0606/0606\x07",
                          "\x1b]19;rgb:0707/0707/0707\x07"}
        << true;
    // The reset for a number is that number plus 100. All ten are set, 112 to 119 are reset one at
    // a time, and 10 and 11 must keep their values to show that no reset touches a neighbour.
    QTest::newRow("each dynamic colour reset alone")
        << QByteArrayList{"10;#010101;#020202;#030303;#040404;#050505;#060606;#070707;#080808;#090909;#0a0a0a",
                          "112", "113", "114", "115", "116", "117", "118", "119", "10;?;?;?;?;?;?;?;?;?;?"}
        << true
        << QByteArrayList{"\x1b]10;rgb:0101/0101/0101\x07", "\x1b]11;rgb:0202/0202/0202\x07",
                          "\x1b]12;rgb:d8d8/d8d8/d8d8\x07", "\x1b]13;rgb:d8d8/d8d8/d8d8\x07",
                          "\x1b]14;rgb:1c1c/1c1c/1c1c\x07", "\x1b]15;rgb:d8d8/d8d8/d8d8\x07",
                          "\x1b]16;rgb:1c1c/1c1c/1c1c\x07", "\x1b]17;rgb:d8d8/d8d8/d8d8\x07",
                          "\x1b]18;rgb:d8d8/d8d8/d8d8\x07", "\x1b]19;rgb:1c1c/1c1c/1c1c\x07"}
        << true;
    QTest::newRow("foreground reset") << QByteArrayList{"10;#010203;#040506", "110", "10;?;?"}
                                      << true
                                      << QByteArrayList{"\x1b]10;rgb:d8d8/d8d8/d8d8\x07",
                                                        "\x1b]11;rgb:0404/0505/0606\x07"}
                                      << true;
    QTest::newRow("background reset") << QByteArrayList{"10;#010203;#040506", "111", "10;?;?"}
                                      << true
                                      << QByteArrayList{"\x1b]10;rgb:0101/0202/0303\x07",
                                                        "\x1b]11;rgb:1c1c/1c1c/1c1c\x07"}
                                      << true;
}

// Each reply is one answer, so the core can keep or drop it whole; the colours a command set
// are the ones shown.
void tst_TerminalPalette::commands()
{
    QFETCH(QByteArrayList, commands);
    QFETCH(bool, bell);
    QFETCH(QByteArrayList, replies);
    QFETCH(bool, changed);
    // A new palette for each row, so no row depends on the colours another one set.
    TerminalPalette palette;
    QByteArrayList got;
    bool anyChanged = false;
    for (const QByteArray &command : std::as_const(commands)) {
        // Splits the payload at the first semicolon: "4;1;?" gives number 4 and text "1;?". A bare
        // "104" has none, so the whole of it is the number and the text is empty.
        const qsizetype split = command.indexOf(';');
        const int number = (split < 0 ? command : command.left(split)).toInt();
        const QByteArray text = split < 0 ? QByteArray() : command.mid(split + 1);
        // The |= still runs the command when an earlier one has already reported a change. Replies
        // are added to the same list, so their order across the row's commands is checked as well.
        anyChanged |= palette.command(number, std::string_view(text.constData(), size_t(text.size())),
                                      bell, &got);
    }
    // Compares whole replies byte for byte, including their ending. An empty list means the
    // commands must not answer at all.
    QCOMPARE(got, replies);
    QCOMPARE(anyChanged, changed);
}

QTEST_GUILESS_MAIN(tst_TerminalPalette)
#include "tst_terminalpalette.moc"
