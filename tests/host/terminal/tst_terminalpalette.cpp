#include "terminal/terminalpalette.h"

#include <QtTest>

// The colours as a program sets and asks for them (OSC 4, 10, 11 and their resets), compared
// with what xterm answers.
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
constexpr auto rgbOf = TerminalPalette::rgbOf;

} // namespace

void tst_TerminalPalette::parseColour_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("colour");

    const auto row = [](const char *name, const QByteArray &text, Rgb colour) {
        QTest::newRow(name) << text << true << uint(colour);
    };
    const auto invalid = [](const char *name, const QByteArray &text) {
        QTest::newRow(name) << text << false << 0u;
    };
    // rgb:R/G/B, each channel 1 to 4 hex digits scaled to its own width.
    row("rgb, 2 digits", "rgb:ff/80/00", rgbOf(0xff, 0x80, 0x00));
    row("rgb, 1 digit", "rgb:f/8/0", rgbOf(0xff, 0x88, 0x00));
    row("rgb, 3 digits", "rgb:fff/800/000", rgbOf(0xff, 0x7f, 0x00));
    row("rgb, 4 digits", "rgb:ffff/8080/0000", rgbOf(0xff, 0x80, 0x00));
    row("rgb, widths mixed", "rgb:f/80/8000", rgbOf(0xff, 0x80, 0x7f));
    row("rgb, upper case", "rgb:AB/cD/eF", rgbOf(0xab, 0xcd, 0xef));
    // #RGB: the digits given are the high ones.
    row("#, 1 digit", "#f80", rgbOf(0xf0, 0x80, 0x00));
    row("#, 2 digits", "#ff8000", rgbOf(0xff, 0x80, 0x00));
    row("#, 3 digits", "#fff888000", rgbOf(0xff, 0x88, 0x00));
    row("#, 4 digits", "#ffff88880000", rgbOf(0xff, 0x88, 0x00));
    invalid("empty", "");
    invalid("a name", "red");
    invalid("rgb, two channels", "rgb:ff/80");
    invalid("rgb, four channels", "rgb:ff/80/00/11");
    invalid("rgb, an empty channel", "rgb:/80/00");
    invalid("rgb, 5 digits", "rgb:fffff/0/0");
    invalid("rgb, not hex", "rgb:gg/0/0");
    invalid("rgb, a sign", "rgb:-1/0/0");
    invalid("rgb, a space after", "rgb:ff/80/00 ");
    invalid("# alone", "#");
    invalid("#, digits not a multiple of three", "#ff800");
    invalid("#, 5 digits a channel", "#fffff8888800000");
    invalid("#, not hex", "#ffgg00");
}

void tst_TerminalPalette::parseColour()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(uint, colour);
    Rgb parsed = 0x12345678;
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
    QTest::addColumn<bool>("changed");

    QTest::newRow("palette entry") << QByteArrayList{"4;1;?"} << true
                                   << QByteArrayList{"\x1b]4;1;rgb:cdcd/3131/3131\x07"} << false;
    QTest::newRow("palette entry set") << QByteArrayList{"4;1;#ff0000", "4;1;?"} << false
                                       << QByteArrayList{"\x1b]4;1;rgb:ffff/0000/0000\x1b\\"}
                                       << true;
    QTest::newRow("palette entry reset")
        << QByteArrayList{"4;1;#ff0000;2;#00ff00", "104;1", "4;1;?;2;?"} << true
        << QByteArrayList{"\x1b]4;1;rgb:cdcd/3131/3131\x07", "\x1b]4;2;rgb:0000/ffff/0000\x07"}
        << true;
    QTest::newRow("background set") << QByteArrayList{"11;rgb:ff/80/00", "11;?"} << true
                                    << QByteArrayList{"\x1b]11;rgb:ffff/8080/0000\x07"} << true;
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
    QTest::newRow("sets and queries in one list")
        << QByteArrayList{"4;3;rgb:1/2/3;3;?;5;#010203;5;?"} << true
        << QByteArrayList{"\x1b]4;3;rgb:1111/2222/3333\x07", "\x1b]4;5;rgb:0101/0202/0303\x07"}
        << true;
    QTest::newRow("the whole palette reset")
        << QByteArrayList{"4;0;#ffffff;255;#000000", "104", "4;0;?;255;?"} << true
        << QByteArrayList{"\x1b]4;0;rgb:0000/0000/0000\x07", "\x1b]4;255;rgb:eeee/eeee/eeee\x07"}
        << true;
    QTest::newRow("an index past 255 ends the list")
        << QByteArrayList{"4;1;?;256;?;2;?"} << true
        << QByteArrayList{"\x1b]4;1;rgb:cdcd/3131/3131\x07"} << false;
    QTest::newRow("an index that is no number ends the list")
        << QByteArrayList{"4;x;#ffffff;1;?"} << true << QByteArrayList{} << false;
    QTest::newRow("a colour not understood changes nothing")
        << QByteArrayList{"4;1;red", "4;1;?"} << true
        << QByteArrayList{"\x1b]4;1;rgb:cdcd/3131/3131\x07"} << false;
    QTest::newRow("an entry without a colour asks nothing") << QByteArrayList{"4;1"} << true
                                                            << QByteArrayList{} << false;
    // The default colours.
    QTest::newRow("foreground, then background, in one sequence")
        << QByteArrayList{"10;#010203;#040506", "10;?", "11;?"} << false
        << QByteArrayList{"\x1b]10;rgb:0101/0202/0303\x1b\\", "\x1b]11;rgb:0404/0505/0606\x1b\\"}
        << true;
    QTest::newRow("nothing after the background") << QByteArrayList{"11;?;?"} << true
                                                  << QByteArrayList{"\x1b]11;rgb:1c1c/1c1c/1c1c\x07"}
                                                  << false;
    QTest::newRow("a default colour not understood changes nothing")
        << QByteArrayList{"10;white", "10;?"} << true
        << QByteArrayList{"\x1b]10;rgb:d8d8/d8d8/d8d8\x07"} << false;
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
    TerminalPalette palette;
    QByteArrayList got;
    bool anyChanged = false;
    for (const QByteArray &command : std::as_const(commands)) {
        const qsizetype split = command.indexOf(';');
        const int number = (split < 0 ? command : command.left(split)).toInt();
        const QByteArray text = split < 0 ? QByteArray() : command.mid(split + 1);
        anyChanged |= palette.command(number, std::string_view(text.constData(), size_t(text.size())),
                                      bell, &got);
    }
    QCOMPARE(got, replies);
    QCOMPARE(anyChanged, changed);
}

QTEST_GUILESS_MAIN(tst_TerminalPalette)
#include "tst_terminalpalette.moc"
