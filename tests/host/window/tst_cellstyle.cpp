#include "window/cellstyle.h"
#include "terminal/terminalscreen.h"

#include <QtTest>

// The colours, font and decorations a cell is painted with, from its attributes and the
// screen's reverse video, the selection and the cursor on it.
class tst_CellStyle : public QObject
{
    Q_OBJECT

private slots:
    void style_data();
    void style();
    void programChoices_data();
    void programChoices();
    void found_data();
    void found();
};

void tst_CellStyle::style_data()
{
    QTest::addColumn<QByteArray>("output"); // before the cell's "x"
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("cursor");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<uint>("foreground");
    QTest::addColumn<uint>("background");
    QTest::addColumn<bool>("cursorOutline");
    QTest::addColumn<int>("font");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strike");

    const TerminalScreen reference(1, 4);
    const uint fg = reference.defaultForeground();
    const uint bg = reference.defaultBackground();
    TerminalScreen::Colour red;
    red.kind = TerminalScreen::Colour::Indexed;
    red.red = 1;
    TerminalScreen::Colour green = red;
    green.red = 2;
    const uint redText = reference.rgb(red, true);
    const uint greenPaper = reference.rgb(green, false);
    const QByteArray plain;
    const QByteArray reverse("\x1b[7m");
    const QByteArray reverseVideo("\x1b[?5h");

    // Colours, each reversal swapping them once more.
    QTest::newRow("plain") << plain << false << false << false << fg << bg << false << 0
                           << false << false;
    QTest::newRow("colours of its own") << QByteArray("\x1b[31;42m") << false << false << false
                                        << redText << greenPaper << false << 0 << false << false;
    QTest::newRow("reverse") << reverse << false << false << false << bg << fg << false << 0
                             << false << false;
    QTest::newRow("reverse with colours of its own")
        << QByteArray("\x1b[7;31;42m") << false << false << false << greenPaper << redText
        << false << 0 << false << false;
    QTest::newRow("on a reverse video screen") << reverseVideo << false << false << false << bg
                                               << fg << false << 0 << false << false;
    QTest::newRow("reverse on a reverse video screen")
        << reverseVideo + reverse << false << false << false << fg << bg << false << 0 << false
        << false;
    QTest::newRow("selected") << plain << true << false << false << bg << fg << false << 0
                              << false << false;
    QTest::newRow("selected reverse") << reverse << true << false << false << fg << bg << false
                                      << 0 << false << false;
    QTest::newRow("selected, focused, no cursor") << plain << true << false << true << bg << fg
                                                  << false << 0 << false << false;

    // The cursor: a block with the focus, else an outline; on the selection always an outline.
    QTest::newRow("cursor with the focus: a block") << plain << false << true << true << bg << fg
                                                    << false << 0 << false << false;
    QTest::newRow("cursor with the focus on reverse: a block")
        << reverse << false << true << true << fg << bg << false << 0 << false << false;
    const QByteArray cursorColour("\x1b]12;#102030\x07");
    QTest::newRow("cursor with the focus in the program's colour")
        << cursorColour << false << true << true << bg << 0xff102030u << false << 0 << false
        << false;
    QTest::newRow("cursor in the program's colour on reverse")
        << cursorColour + reverse << false << true << true << fg << 0xff102030u << false << 0
        << false << false;
    QTest::newRow("cursor colour reset")
        << cursorColour + "\x1b]112\x07" << false << true << true << bg << fg << false << 0
        << false << false;
    QTest::newRow("cursor colour, not on the cell") << cursorColour << false << false << true
                                                    << fg << bg << false << 0 << false << false;
    QTest::newRow("cursor colour without the focus: an outline as before")
        << cursorColour << false << true << false << fg << bg << true << 0 << false << false;
    QTest::newRow("cursor without the focus: an outline")
        << plain << false << true << false << fg << bg << true << 0 << false << false;
    QTest::newRow("cursor on the selection: an outline")
        << plain << true << true << true << bg << fg << true << 0 << false << false;
    QTest::newRow("cursor on the selection without the focus: an outline")
        << plain << true << true << false << bg << fg << true << 0 << false << false;

    // Fonts and decorations.
    QTest::newRow("bold") << QByteArray("\x1b[1m") << false << false << false << fg << bg << false
                          << 1 << false << false;
    QTest::newRow("italic") << QByteArray("\x1b[3m") << false << false << false << fg << bg
                            << false << 2 << false << false;
    QTest::newRow("bold italic") << QByteArray("\x1b[1;3m") << false << false << false << fg << bg
                                 << false << 3 << false << false;
    QTest::newRow("underline") << QByteArray("\x1b[4m") << false << false << false << fg << bg
                               << false << 0 << true << false;
    QTest::newRow("strike") << QByteArray("\x1b[9m") << false << false << false << fg << bg
                            << false << 0 << false << true;
    QTest::newRow("attributes reset") << QByteArray("\x1b[1;3;4;7;9m\x1b[0m") << false << false
                                      << false << fg << bg << false << 0 << false << false;
}

void tst_CellStyle::style()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, selected);
    QFETCH(bool, cursor);
    QFETCH(bool, focused);
    QFETCH(uint, foreground);
    QFETCH(uint, background);
    QFETCH(bool, cursorOutline);
    QFETCH(int, font);
    QFETCH(bool, underline);
    QFETCH(bool, strike);
    TerminalScreen screen(1, 4);
    screen.write(output + "x");
    CellPlace place;
    place.selected = selected;
    place.cursor = cursor;
    place.focused = focused;
    const CellStyle style = cellStyle(screen, screen.cell(0, 0), place);
    QCOMPARE(uint(style.foreground), foreground);
    QCOMPARE(uint(style.background), background);
    QCOMPARE(style.cursorOutline, cursorOutline);
    QCOMPARE(style.font, font);
    QCOMPARE(style.underline, underline);
    QCOMPARE(style.strike, strike);
}

// What the program chose beyond colours: the cursor's shape, dim and concealed text.
void tst_CellStyle::programChoices_data()
{
    QTest::addColumn<QByteArray>("output"); // before the cell's "x"
    QTest::addColumn<bool>("focused"); // the cursor is on the cell
    QTest::addColumn<QString>("cursor"); // block, outline, underline or bar
    QTest::addColumn<uint>("foreground");
    QTest::addColumn<bool>("concealed");

    const TerminalScreen reference(1, 4);
    const uint fg = reference.defaultForeground();
    const uint bg = reference.defaultBackground();
    const auto half = [](uint a, uint b, int shift) {
        return (((a >> shift) & 0xff) + ((b >> shift) & 0xff)) / 2 << shift;
    };
    const uint dim = 0xff000000u | half(fg, bg, 16) | half(fg, bg, 8) | half(fg, bg, 0);
    const QByteArray home("\x1b[H");
    QTest::newRow("a block by default") << home << true << "block" << bg << false;
    QTest::newRow("an underline cursor") << QByteArray("\x1b[4 q") + home << true << "underline"
                                         << fg << false;
    QTest::newRow("a bar cursor") << QByteArray("\x1b[6 q") + home << true << "bar" << fg << false;
    QTest::newRow("any shape is an outline without the focus")
        << QByteArray("\x1b[6 q") + home << false << "outline" << fg << false;
    QTest::newRow("back to a block") << QByteArray("\x1b[6 q\x1b[0 q") + home << true << "block"
                                     << bg << false;
    QTest::newRow("dim text, halfway to the background")
        << QByteArray("\x1b[2mx\x1b[H") << false << "outline" << dim << false;
    QTest::newRow("concealed") << QByteArray("\x1b[8mx\x1b[H") << false << "outline" << fg << true;
}

void tst_CellStyle::programChoices()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, focused);
    QFETCH(QString, cursor);
    QFETCH(uint, foreground);
    QFETCH(bool, concealed);
    TerminalScreen screen(1, 4);
    screen.write(output);
    CellPlace place;
    place.cursor = true;
    place.focused = focused;
    const CellStyle style = cellStyle(screen, screen.cell(0, 0), place);
    const QString shown = style.cursorBar         ? QStringLiteral("bar")
                          : style.cursorUnderline ? QStringLiteral("underline")
                          : style.cursorOutline   ? QStringLiteral("outline")
                                                  : QStringLiteral("block");
    QCOMPARE(shown, cursor);
    QCOMPARE(uint(style.foreground), foreground);
    QCOMPARE(style.concealed, concealed);
}

// A match of the search shows in its own colours whatever the program chose, but as selected
// when it is the selected one.
void tst_CellStyle::found_data()
{
    QTest::addColumn<QByteArray>("output"); // before the cell's "x"
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("cursor"); // with the focus
    QTest::addColumn<uint>("foreground");
    QTest::addColumn<uint>("background");

    const TerminalScreen reference(1, 4);
    const uint fg = reference.defaultForeground();
    const uint bg = reference.defaultBackground();
    QTest::newRow("plain") << QByteArray() << false << false << uint(FoundForeground)
                           << uint(FoundBackground);
    QTest::newRow("colours of its own") << QByteArray("\x1b[31;42m") << false << false
                                        << uint(FoundForeground) << uint(FoundBackground);
    QTest::newRow("reverse") << QByteArray("\x1b[7m") << false << false << uint(FoundForeground)
                             << uint(FoundBackground);
    QTest::newRow("on a reverse video screen") << QByteArray("\x1b[?5h") << false << false
                                               << uint(FoundForeground) << uint(FoundBackground);
    QTest::newRow("selected: as any selection") << QByteArray() << true << false << bg << fg;
    QTest::newRow("under the cursor: a block") << QByteArray() << false << true
                                               << uint(FoundBackground) << uint(FoundForeground);
}

void tst_CellStyle::found()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, selected);
    QFETCH(bool, cursor);
    QFETCH(uint, foreground);
    QFETCH(uint, background);
    TerminalScreen screen(1, 4);
    screen.write(output + "x");
    CellPlace place;
    place.found = true;
    place.selected = selected;
    place.cursor = cursor;
    place.focused = cursor;
    const CellStyle style = cellStyle(screen, screen.cell(0, 0), place);
    QCOMPARE(uint(style.foreground), foreground);
    QCOMPARE(uint(style.background), background);
}

QTEST_GUILESS_MAIN(tst_CellStyle)
#include "tst_cellstyle.moc"
