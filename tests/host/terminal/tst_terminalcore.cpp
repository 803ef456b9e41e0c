#include "terminal/terminallines.h"
#include "terminal/terminalscreen.h"

#include <QSignalSpy>
#include <QtTest>

// The terminal core as a program meets it: each control function and each behaviour it
// follows from xterm, one row each, every stream fed whole and again a byte at a time.
class tst_TerminalCore : public QObject
{
    Q_OBJECT

private slots:
    void screen_data();
    void screen();
    void protectedCells_data();
    void protectedCells();
    void resize_data();
    void resize();
    void rewrapKeepsTheScrollbackBound();
    void emojiClusters_data();
    void emojiClusters();
    void lineWraps_data();
    void lineWraps();
    void attributes_data();
    void attributes();
    void rectangleAttributes_data();
    void rectangleAttributes();
    void rectangleColours_data();
    void rectangleColours();
    void replies_data();
    void replies();
    void repliesAreBounded();
    void modeReports_data();
    void modeReports();
    void reverseWrap_data();
    void reverseWrap();
    void titleStack_data();
    void titleStack();
    void scrollback();
    void titleAndClipboard();
    void clipboardWrites_data();
    void clipboardWrites();
    void marksOfOneCore();
    void marksReclaimed_data();
    void marksReclaimed();
};

namespace {

using Screen = TerminalScreen;

void feed(Screen &screen, const QByteArray &bytes, bool byteByByte)
{
    if (!byteByByte) {
        screen.write(bytes);
        return;
    }
    for (const char c : bytes)
        screen.write(&c, 1);
}

QStringList shown(const Screen &screen)
{
    QStringList lines;
    for (int line = 0; line < screen.rows(); ++line)
        lines << screen.text(line, 0, screen.columns());
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The scrollback's lines from its top, then the screen's.
QStringList allLines(const Screen &screen)
{
    QStringList lines;
    for (int line = -screen.scrollbackLines(); line < 0; ++line)
        lines << screen.text(line, 0, screen.columns());
    return lines + shown(screen);
}

// The cells of a row, each its character and marks, a wide character's right half empty.
QString rowCells(const Screen &screen, int line)
{
    QStringList cells;
    int count = 0;
    const Screen::Cell *row = screen.lineCells(line, &count);
    for (int c = 0; c < count; ++c)
        cells << cellText(row[c], screen.grid().marks());
    return cells.join(QLatin1Char('|'));
}

// The modes that differ from a fresh terminal's, in a fixed order.
QString modes(const Screen &screen)
{
    using Tracking = TerminalCore::MouseTracking;
    using Encoding = TerminalCore::MouseEncoding;
    const TerminalCore::Modes &m = screen.modes();
    QStringList on;
    const auto flag = [&on](bool set, const char *name) {
        if (set)
            on << QLatin1String(name);
    };
    flag(screen.altScreen(), "alt");
    flag(m.insert, "insert");
    flag(m.input.newline, "newline");
    flag(!m.autowrap, "noautowrap");
    flag(m.origin, "origin");
    flag(m.reverseVideo, "reverse");
    flag(!m.cursorVisible, "hidden");
    flag(m.input.applicationCursorKeys, "cursorkeys");
    flag(m.input.applicationKeypad, "keypad");
    flag(m.input.bracketedPaste, "paste");
    flag(m.input.focusEvents, "focus");
    flag(m.input.mouseTracking == Tracking::Press, "mouse=9");
    flag(m.input.mouseTracking == Tracking::PressRelease, "mouse=1000");
    flag(m.input.mouseTracking == Tracking::ButtonMotion, "mouse=1002");
    flag(m.input.mouseTracking == Tracking::AnyMotion, "mouse=1003");
    flag(m.input.mouseEncoding == Encoding::Utf8, "utf8");
    flag(m.input.mouseEncoding == Encoding::Sgr, "sgr");
    flag(m.input.mouseEncoding == Encoding::Urxvt, "urxvt");
    flag(m.cursorShape == TerminalCore::CursorShape::Underline, "underline");
    flag(m.cursorShape == TerminalCore::CursorShape::Bar, "bar");
    flag(m.cursorBlinks, "blink");
    flag(m.leftRightMargins, "margins");
    flag(m.input.vt52, "vt52");
    return on.join(QLatin1Char(' '));
}

// What holds whatever the program wrote.
void checkInvariants(const Screen &screen)
{
    const QPoint cursor = screen.cursor();
    QVERIFY(cursor.x() >= 0 && cursor.x() < screen.columns());
    QVERIFY(cursor.y() >= 0 && cursor.y() < screen.rows());
    const TerminalCore::Region region = screen.region();
    QVERIFY(region.top >= 0 && region.top < region.bottom && region.bottom <= screen.rows());
    QVERIFY(region.left >= 0 && region.left < region.right && region.right <= screen.columns());
    if (screen.modes().origin)
        QVERIFY2(cursor.y() >= region.top && cursor.y() < region.bottom
                     && cursor.x() >= region.left && cursor.x() < region.right,
                 "in origin mode the cursor is within the region and the margins");
    QVERIFY(screen.scrollbackLines() <= Screen::ScrollbackLimit);
    for (int line = -screen.scrollbackLines(); line < screen.rows(); ++line) {
        int count = 0;
        const Screen::Cell *cells = screen.lineCells(line, &count);
        QVERIFY(count <= screen.columns());
        for (int c = 0; c < count; ++c) {
            const bool head = cells[c].ch != Screen::WideTail && cells[c].wide;
            if (head)
                QVERIFY2(c + 1 < count && cells[c + 1].ch == Screen::WideTail, "a head alone");
            if (cells[c].ch == Screen::WideTail)
                QVERIFY2(c > 0 && cells[c - 1].wide && cells[c - 1].ch != Screen::WideTail,
                         "a tail alone");
        }
        screen.text(line, 0, screen.columns());
    }
}

QString colourName(const TerminalColour &colour)
{
    switch (colour.kind) {
    case TerminalColour::Indexed: return QStringLiteral("i%1").arg(colour.red);
    case TerminalColour::Rgb:
        return QStringLiteral("#%1%2%3")
            .arg(colour.red, 2, 16, QLatin1Char('0'))
            .arg(colour.green, 2, 16, QLatin1Char('0'))
            .arg(colour.blue, 2, 16, QLatin1Char('0'));
    default: return QStringLiteral("default");
    }
}

const QString wide = QString::fromUtf8("\xe4\xb8\xad"); // takes two columns

// Cell i of a run of cells that each hold a sequence of three combining marks no other cell
// of the run holds, as UTF-8: each a base and three of the 112 marks U+0300 to U+036F.
QByteArray markedCell(int i)
{
    const char32_t cell[] = {U'a', char32_t(0x300 + i % 112), char32_t(0x300 + i / 112 % 112),
                             char32_t(0x300 + i / (112 * 112) % 112)};
    return QString::fromUcs4(cell, 4).toUtf8();
}

// More cells of distinct marks than a table holds, each line of them then taken back by
// forget.
QByteArray markedLines(int columns, const QByteArray &forget)
{
    QByteArray stream;
    for (int i = 0; i <= TerminalMarks::Capacity + TerminalGrid::SweepInterval;) {
        for (int c = 0; c < columns; ++c)
            stream += markedCell(i++);
        stream += forget;
    }
    return stream;
}

} // namespace

void tst_TerminalCore::screen_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QSize>("size"); // columns x rows
    QTest::addColumn<QStringList>("lines"); // of the screen, without the empty ones at the end
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QString>("modes");

    const QSize size(10, 4);
    const auto row = [size](const char *name, const QByteArray &stream, const QStringList &lines,
                            const QPoint &cursor, const QString &modes = QString()) {
        QTest::newRow(name) << stream << size << lines << cursor << modes;
    };
    const QByteArray four = "1\r\n2\r\n3\r\n4";

    // Printing and the wrap.
    row("text", "abc", {"abc"}, {3, 0});
    row("autowrap", "0123456789ab", {"0123456789", "ab"}, {2, 1});
    row("a full line leaves the wrap pending on the last column", "0123456789", {"0123456789"},
        {9, 0});
    row("CR ends the pending wrap", "0123456789\rX", {"X123456789"}, {1, 0});
    row("erase in line ends the pending wrap", "0123456789\x1b[KX", {"012345678X"}, {9, 0});
    row("the pending wrap is kept across save and restore", "0123456789\x1b" "7\x1b[H\x1b" "8X",
        {"0123456789", "X"}, {1, 1});
    row("without autowrap the last column is written over", "\x1b[?7l0123456789abc",
        {"012345678c"}, {9, 0}, "noautowrap");
    row("a tab at the last column keeps the wrap pending", "0123456789\tX", {"0123456789", "X"},
        {1, 1});
    row("backspace from a pending wrap", "0123456789\bX", {"01234567X9"}, {9, 0});
    row("a wide character that does not fit goes to the next line",
        "012345678\xe4\xb8\xad", {"012345678", wide}, {2, 1});
    row("without autowrap a wide character that does not fit is not shown",
        "\x1b[?7l012345678\xe4\xb8\xad", {"012345678"}, {9, 0}, "noautowrap");
    row("writing over the left half of a wide character clears the right",
        "\xe4\xb8\xad" "b\x1b[1GX", {"X b"}, {1, 0});
    row("writing before a wide character keeps it", "\xe4\xb8\xad\xe4\xb8\xad\x1b[1;2H\x1b[XY",
        {QString::fromUtf8(" Y\xe4\xb8\xad")}, {2, 0});
    row("deleting before a wide character keeps it", "ab\xe4\xb8\xad\x1b[1;1H\x1b[P",
        {QString::fromUtf8("b\xe4\xb8\xad")}, {0, 0});
    row("writing over the right half of a wide character clears the left",
        "\xe4\xb8\xad" "b\x1b[2GX", {" Xb"}, {2, 0});
    row("every combining mark of a cell is kept", "o\xcc\x82\xcc\x81!",
        {QString::fromUtf8("o\xcc\x82\xcc\x81!")}, {2, 0});
    row("a mark after a character in the last column stays with it", "012345678e\xcc\x81",
        {QString::fromUtf8("012345678e\xcc\x81")}, {9, 0});
    // After a cursor move a mark goes on the character under the cursor, or nowhere (xterm).
    row("a mark after CUB goes under the cursor", "xyz\x1b[2D\xcc\x81",
        {QString::fromUtf8("xy\xcc\x81z")}, {1, 0});
    row("a mark after CR goes under the cursor", "xy\r\xcc\x81", {QString::fromUtf8("x\xcc\x81y")},
        {0, 0});
    row("a mark after CR and CUF to a blank is dropped", "xy\r\x1b[2C\xcc\x81z", {"xyz"},
        {3, 0});
    row("a mark after CUB and CUF back is dropped", "xy\x1b[D\x1b[C\xcc\x81", {"xy"}, {2, 0});
    row("a mark after EL is dropped", "xy\x1b[K\xcc\x81", {"xy"}, {2, 0});
    row("a mark after DECRC goes under the cursor", "ab\x1b" "7cd\x1b" "8\xcc\x81",
        {QString::fromUtf8("abc\xcc\x81" "d")}, {2, 0});
    row("a mark after a mode goes on the character", "ab\x1b[?25l\xcc\x81",
        {QString::fromUtf8("ab\xcc\x81")}, {2, 0}, "hidden");
    row("a mark after a tab goes on the character", "x\t\xcc\x81", {QString::fromUtf8("x\xcc\x81")},
        {8, 0});
    row("a mark after SGR goes on the character", "e\x1b[1m\xcc\x81",
        {QString::fromUtf8("e\xcc\x81")}, {1, 0});
    row("a mark after a wide character and BEL goes on it", "\xe4\xb8\xad\x07\xcc\x81",
        {QString::fromUtf8("\xe4\xb8\xad\xcc\x81")}, {2, 0});
    row("C1 controls written as UTF-8 are dropped", "It\xc2\x92s", {"Its"}, {3, 0});
    row("a C1 control as UTF-8 in insert mode", "\x1b[4h\xc2\x98" "a", {"a"}, {1, 0}, "insert");

    // Cursor movement.
    row("CUP", "\x1b[2;3HX", {"", "  X"}, {3, 1});
    row("CUP past the screen is clamped", "\x1b[99;99HX", {"", "", "", "         X"}, {9, 3});
    row("CUU, CUD, CUF, CUB", "\x1b[3;5H\x1b[AX\x1b[2BY\x1b[3CZ\x1b[9DW",
        {"", "    X", "", "W    Y   Z"}, {1, 3});
    row("CNL and CPL", "a\x1b[2Eb\x1b[Fc", {"a", "c", "b"}, {1, 1});
    row("CHA, VPA and HPA", "\x1b[5GX\x1b[3dY\x1b[2`Z", {"    X", "", " Z   Y"}, {2, 2});
    row("HPR and VPR", "\x1b[2aX\x1b[1eY", {"  X", "   Y"}, {4, 1});
    row("origin mode counts from the region and stays in it",
        "\x1b[2;3r\x1b[?6h\x1b[1;1HX\x1b[9;1HY", {"", "X", "Y"}, {1, 2}, "origin");
    row("CUU stops at the region's top", "\x1b[2;3r\x1b[3;1H\x1b[5AX", {"", "X"}, {1, 1});
    row("CUU from the region's top stays on it", "\x1b[2;3r\x1b[2;1H\x1b[AX", {"", "X"}, {1, 1});
    row("CHA in origin mode moves along the cursor's row",
        "\x1b[2;4r\x1b[?6h\x1b[1;1HX\x1b[5GY", {"", "X   Y"}, {5, 1}, "origin");

    // Tabs.
    row("tab", "a\tb", {"a       b"}, {9, 0});
    row("HTS sets a tab stop", "\x1b[3G\x1bH\x1b[G\tX", {"  X"}, {3, 0});
    row("TBC 3 clears every stop", "\x1b[3g\tX", {"         X"}, {9, 0});
    row("CHT and CBT", "\x1b[2IX\x1b[ZY", {"        YX"}, {9, 0});

    // Erase.
    row("ED below", "abc\r\ndef\r\nghi\x1b[2;2H\x1b[J", {"abc", "d"}, {1, 1});
    row("ED above", "abc\r\ndef\r\nghi\x1b[2;2H\x1b[1J", {"", "  f", "ghi"}, {1, 1});
    row("ED all", "abc\x1b[2J", {}, {3, 0});
    row("EL to the left", "abcdef\x1b[1;3H\x1b[1K", {"   def"}, {2, 0});
    row("EL all", "abc\x1b[2K", {}, {3, 0});
    row("ECH", "abcdef\x1b[1;2H\x1b[2X", {"a  def"}, {1, 0});
    row("selective erase keeps protected cells", "\x1b[1\"qab\x1b[0\"qcd\x1b[1;1H\x1b[?K",
        {"ab"}, {0, 0});
    row("ED erases protected cells too", "\x1b[1\"qab\x1b[2J", {}, {2, 0});
    row("DECSED", "\x1b[1\"qab\x1b[0\"q\r\ncd\x1b[?2J", {"ab"}, {2, 1});
    row("EL through a wide character erases it whole", "ab\xe4\xb8\xad\x1b[1;4H\x1b[K", {"ab"},
        {3, 0});
    row("EL to the left through a wide character erases it whole",
        "ab\xe4\xb8\xad" "d\x1b[1;3H\x1b[1K", {"    d"}, {2, 0});

    // Insert and delete.
    row("ICH", "abcdef\x1b[1;2H\x1b[2@", {"a  bcdef"}, {1, 0});
    row("ICH pushes cells off the end", "0123456789\x1b[1;1H\x1b[3@", {"   0123456"}, {0, 0});
    row("DCH", "abcdef\r\x1b[2P", {"cdef"}, {0, 0});
    row("insert mode", "abc\r\x1b[4hX", {"Xabc"}, {1, 0}, "insert");
    row("IL inside a region of three rows", four + "\x1b[1;3r\x1b[2;1H\x1b[L",
        {"1", "", "2", "4"}, {0, 1});
    row("DL inside a region of three rows", four + "\x1b[1;3r\x1b[1;1H\x1b[M",
        {"2", "3", "", "4"}, {0, 0});
    row("IL below the region does nothing", four + "\x1b[1;2r\x1b[4;1H\x1b[L",
        {"1", "2", "3", "4"}, {0, 3});
    row("IL above the region does nothing", four + "\x1b[2;3r\x1b[1;1H\x1b[L",
        {"1", "2", "3", "4"}, {0, 0});
    row("IL on a pending wrap", "0123456789\x1b[L", {"", "0123456789"}, {0, 0});

    // Scrolling and regions.
    row("SU", "1\r\n2\r\n3\x1b[S", {"2", "3"}, {1, 2});
    row("SD", "1\r\n2\r\n3\x1b[T", {"", "1", "2", "3"}, {1, 2});
    row("LF at the region's bottom scrolls the region", "\x1b[2;3r\x1b[3;1Ha\nb",
        {"", "a", " b"}, {2, 2});
    row("LF below the region moves down and never scrolls",
        four + "\x1b[1;2r\x1b[3;2H\n\nX", {"1", "2", "3", "4X"}, {2, 3});
    row("RI at the region's top scrolls it down", "\x1b[2;3r\x1b[2;1Ha\x1bMb", {"", " b", "a"},
        {2, 1});
    row("a region whose top is not above its bottom is refused", "a\x1b[3;3rb\x1b[3;2rc",
        {"abc"}, {3, 0});
    row("IND and NEL", "a\x1b" "Db\x1b" "Ec", {"a", " b", "c"}, {1, 2});
    row("LNM", "\x1b[20ha\nb", {"a", "b"}, {1, 1}, "newline");

    // Character sets.
    row("DEC line drawing", "\x1b(0lqkxyz}~\x1b(Bq",
        {QString::fromUtf8("\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\xe2\x94\x82\xe2\x89\xa4\xe2\x89\xa5"
                           "\xc2\xa3\xc2\xb7q")},
        {9, 0});
    row("SO and SI switch between G0 and G1", "\x1b)0a\x0eq\x0fq",
        {QString::fromUtf8("a\xe2\x94\x80q")}, {3, 0});
    row("the British set", "\x1b(A#", {QString::fromUtf8("\xc2\xa3")}, {1, 0});
    // As xterm 379 shows them in UTF-8 mode, national sets off.
    row("a national set stays ASCII, in G0 and G1", "\x1b(K[\x1b)R\x0e{\x1b(B\x0f", {"[{"},
        {2, 0});
    row("a two-byte national set stays ASCII", "\x1b(%6#\x1b(\"4$\x1b(B", {"#$"}, {2, 0});
    row("DEC supplemental", "\x1b(< #@}^\x1b(B", {QString::fromUtf8("\xc2\xa0\xc2\xa3\xc3\x80\xc3\xbf\xe2\xb8\xae")},
        {5, 0});
    row("DEC supplemental by ESC ( % 5", "\x1b(%5w\x1b(B", {QString::fromUtf8("\xc5\x93")}, {1, 0});
    row("DEC technical", "\x1b(> a~#\x1b(B", {QString::fromUtf8(" \xce\xb1\xe2\x86\x93\xe2\x94\x80")},
        {4, 0});
    row("a 96-character set is Latin-1, whichever", "\x1b-A\x0e#\x1b-F~a\x0f",
        {QString::fromUtf8("\xc2\xa3\xc3\xbe\xc3\xa1")}, {3, 0});
    row("no 96-character set goes into G0", "\x1b,A#", {"#"}, {1, 0});
    row("ESC 7 and ESC 8 keep the character sets", "\x1b" "7\x1b(0\x1b" "8q", {"q"}, {1, 0});
    row("1049 keeps the character sets", "\x1b[?1049h\x1b(0\x1b[?1049lq", {"q"}, {1, 0});
    row("the shift is saved with the cursor", "\x1b)0\x1b" "7\x0e\x1b" "8q", {"q"}, {1, 0});
    row("SS2 takes one character from G2", "\x1b*0\x1bNqq",
        {QString::fromUtf8("\xe2\x94\x80q")}, {2, 0});

    // Modes: every parameter of a sequence counts.
    row("ncurses' mouse modes, SGR first", "\x1b[?1006;1000h", {}, {0, 0}, "mouse=1000 sgr");
    row("mouse modes, SGR last", "\x1b[?1000;1006h", {}, {0, 0}, "mouse=1000 sgr");
    row("the last tracking mode wins", "\x1b[?1002h\x1b[?1003h", {}, {0, 0}, "mouse=1003");
    row("X10 mouse", "\x1b[?9h", {}, {0, 0}, "mouse=9");
    row("UTF-8 and urxvt encodings", "\x1b[?1005h\x1b[?1015;1002h", {}, {0, 0}, "mouse=1002 urxvt");
    row("any mouse mode reset turns reports off", "\x1b[?1002h\x1b[?1000l", {}, {0, 0});
    row("resetting another encoding keeps SGR", "\x1b[?1000;1006h\x1b[?1005l\x1b[?1015l", {},
        {0, 0}, "mouse=1000 sgr");
    row("focus, paste, cursor keys, keypad", "\x1b[?1004;2004;1h\x1b=", {}, {0, 0},
        "cursorkeys keypad paste focus");
    row("hidden cursor and reverse video", "\x1b[?25;5h\x1b[?25l", {}, {0, 0}, "reverse hidden");
    row("cursor shapes", "\x1b[4 q", {}, {0, 0}, "underline");
    row("a blinking bar", "\x1b[5 q", {}, {0, 0}, "bar blink");
    row("a private mode without its marker is another mode", "\x1b[2004h", {}, {0, 0});

    // The alternate screens and the saved cursor.
    row("47 switches without moving the cursor", "main\x1b[?47halt", {"    alt"}, {7, 0}, "alt");
    row("47 back", "main\x1b[?47halt\x1b[?47l", {"main"}, {7, 0});
    row("47 keeps what the alternate screen shows", "\x1b[?47hx\x1b[?47l\x1b[?47h", {"x"}, {1, 0},
        "alt");
    row("1047 clears the alternate screen on the way back", "\x1b[?1047hx\x1b[?1047l\x1b[?47h", {},
        {1, 0}, "alt");
    row("1048 saves and restores the cursor", "ab\x1b[?1048h\x1b[3;3Hc\x1b[?1048lX",
        {"abX", "", "  c"}, {3, 0});
    row("1049 restores the screen and the cursor", "ab\x1b[?1049h\x1b[2;2Hfull\x1b[?1049lX",
        {"abX"}, {3, 0});
    row("1049 clears the alternate screen", "\x1b[?1049hx\x1b[?1049l\x1b[?1049h", {}, {0, 0},
        "alt");
    row("1049 off restores the cursor on the primary screen too", "ab\x1b[3;3H\x1b[?1049lX",
        {"Xb"}, {1, 0});
    row("1049 on again saves the cursor and keeps the screen",
        "\x1b[?1049hab\x1b[?1049h\x1b[H\x1b" "8X", {"abX"}, {3, 0}, "alt");
    row("CSI s and CSI u", "ab\x1b[s\x1b[3;3Hc\x1b[uX", {"abX", "", "  c"}, {3, 0});

    // REP.
    row("REP", "a\x1b[3b", {"aaaa"}, {4, 0});
    row("REP before any character does nothing", "\x1b[b\x1b[5b", {}, {0, 0});
    row("REP after REP does not repeat again", "a\x1b[2b\x1b[2b", {"aaa"}, {3, 0});
    row("REP after another control does not repeat", "a\x1b[m\x1b[2b", {"a"}, {1, 0});
    row("REP of a line-drawing character", "\x1b(0q\x1b[2b",
        {QString::fromUtf8("\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80")}, {3, 0});
    row("REP of a huge count fills the screen at most", "a\x1b[65535b",
        {"aaaaaaaaaa", "aaaaaaaaaa", "aaaaaaaaaa", "a"}, {1, 3});

    // Rectangles (DECCRA, DECFRA, DECERA, DECSERA) and column shifts (DECIC, DECDC, SL, SR,
    // DECBI, DECFI) on a full screen, at its edges and over wide characters, as xterm 379.
    const QByteArray full = "abcdefghij\r\nklmnopqrst\r\nuvwxyz0123\r\n456789ABCD";
    const QStringList fullLines{"abcdefghij", "klmnopqrst", "uvwxyz0123", "456789ABCD"};
    const QPoint fullEnd(9, 3);
    const QString wideLine = QString::fromUtf8("ab\xe4\xb8\xad" "efghij");
    const auto fullRow = [&](const char *name, const QByteArray &stream,
                             const QStringList &lines, const QPoint &cursor = QPoint(9, 3),
                             const QString &modes = QString()) {
        row(name, full + stream, lines, cursor, modes);
    };
    fullRow("DECFRA", "\x1b[88;2;2;3;4$x",
            {"abcdefghij", "kXXXopqrst", "uXXXyz0123", "456789ABCD"});
    fullRow("DECFRA without a rectangle fills the screen", "\x1b[88$x",
            {"XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"});
    fullRow("DECFRA past the bottom right corner is cut", "\x1b[88;3;8;9;99$x",
            {"abcdefghij", "klmnopqrst", "uvwxyz0XXX", "456789AXXX"});
    fullRow("DECFRA of a Latin-1 character", "\x1b[233;1;1;1;2$x",
            {QString::fromUtf8("\xc3\xa9\xc3\xa9" "cdefghij"), "klmnopqrst", "uvwxyz0123",
             "456789ABCD"});
    fullRow("DECFRA of a control, DEL or a wide character does nothing",
            "\x1b[10;1;1;2;2$x\x1b[127;1;1;2;2$x\x1b[155;1;1;2;2$x\x1b[20013;1;1;2;2$x"
            "\x1b[55296;1;1;2;2$x",
            fullLines);
    fullRow("DECFRA with its top below its bottom does nothing", "\x1b[88;3;3;1;1$x", fullLines);
    fullRow("DECFRA in origin mode counts from the region and stays in it",
            "\x1b[2;3r\x1b[?6h\x1b[88;1;1;9;9$x",
            {"abcdefghij", "XXXXXXXXXt", "XXXXXXXXX3", "456789ABCD"}, {0, 1}, "origin");
    fullRow("DECFRA outside origin mode reaches past the region",
            "\x1b[2;3r\x1b[88;1;1;9;9$x",
            {"XXXXXXXXXj", "XXXXXXXXXt", "XXXXXXXXX3", "XXXXXXXXXD"}, {0, 0});
    fullRow("DECFRA over the right half of a wide character blanks its left half",
            "\x1b[1;3H\xe4\xb8\xad\x1b[88;1;4;2;5$x",
            {"ab XXfghij", "klmXXpqrst", "uvwxyz0123", "456789ABCD"}, {4, 0});
    fullRow("DECFRA over the left half of a wide character blanks its right half",
            "\x1b[1;5H\xe4\xb8\xad\x1b[88;1;1;1;5$x",
            {"XXXXX ghij", "klmnopqrst", "uvwxyz0123", "456789ABCD"}, {6, 0});
    fullRow("DECCRA", "\x1b[1;1;2;3;1;3;5;1$v",
            {"abcdefghij", "klmnopqrst", "uvwxabc123", "4567klmBCD"});
    fullRow("DECCRA onto itself, overlapping", "\x1b[1;1;2;5;1;1;3;1$v",
            {"ababcdehij", "klklmnorst", "uvwxyz0123", "456789ABCD"});
    fullRow("DECCRA to the bottom right corner is cut", "\x1b[1;1;2;3;1;4;9;1$v",
            {"abcdefghij", "klmnopqrst", "uvwxyz0123", "456789ABab"});
    fullRow("DECCRA from past the screen takes what is on it", "\x1b[3;9;9;99;1;1;1;1$v",
            {"23cdefghij", "CDmnopqrst", "uvwxyz0123", "456789ABCD"});
    fullRow("DECCRA in origin mode: both rectangles in the region",
            "\x1b[2;3r\x1b[?6h\x1b[1;1;2;3;1;2;9;1$v",
            {"abcdefghij", "klmnopqrst", "uvwxyz01kl", "456789ABCD"}, {0, 1}, "origin");
    fullRow("DECCRA of a cut wide character leaves no half",
            "\x1b[1;3H\xe4\xb8\xad\x1b[1;4;1;6;1;3;1;1$v\x1b[1;2;1;3;1;4;4;1$v",
            {wideLine, "klmnopqrst", " efxyz0123", "456b 9ABCD"}, {4, 0});
    fullRow("DECCRA over half a wide character blanks the other half",
            "\x1b[3;3H\xe4\xb8\xad\x1b[1;1;1;1;1;3;4;1$v",
            {"abcdefghij", "klmnopqrst", "uv ayz0123", "456789ABCD"}, {4, 2});
    fullRow("DECERA", "\x1b[2;2;3;4$z", {"abcdefghij", "k   opqrst", "u   yz0123", "456789ABCD"});
    fullRow("DECERA past the bottom right corner is cut", "\x1b[4;9;99;99$z",
            {"abcdefghij", "klmnopqrst", "uvwxyz0123", "456789AB"});
    fullRow("DECERA in origin mode counts from the region", "\x1b[2;3r\x1b[?6h\x1b[1;1;1;3$z",
            {"abcdefghij", "   nopqrst", "uvwxyz0123", "456789ABCD"}, {0, 1}, "origin");
    fullRow("DECERA over half a wide character erases it whole",
            "\x1b[1;3H\xe4\xb8\xad\x1b[1;4;2;5$z\x1b[2;3H\xe4\xb8\xad\x1b[2;1;2;3$z",
            {"ab   fghij", "     pqrst", "uvwxyz0123", "456789ABCD"}, {4, 1});
    fullRow("DECIC inserts columns in every row of the region", "\x1b[2;3H\x1b[2'}",
            {"ab  cdefgh", "kl  mnopqr", "uv  wxyz01", "45  6789AB"}, {2, 1});
    fullRow("DECIC inside a region", "\x1b[2;3r\x1b[3;3H\x1b[2'}",
            {"abcdefghij", "kl  mnopqr", "uv  wxyz01", "456789ABCD"}, {2, 2});
    fullRow("DECIC below the region does nothing", "\x1b[2;3r\x1b[4;3H\x1b[2'}", fullLines,
            {2, 3});
    fullRow("DECIC in origin mode", "\x1b[2;3r\x1b[?6h\x1b[1;3H\x1b['}",
            {"abcdefghij", "kl mnopqrs", "uv wxyz012", "456789ABCD"}, {2, 1}, "origin");
    fullRow("DECIC pushes a wide character off the end whole",
            "\x1b[1;9H\xe4\xb8\xad\x1b[1;1H\x1b['}",
            {" abcdefgh", " klmnopqrs", " uvwxyz012", " 456789ABC"}, {0, 0});
    fullRow("DECDC", "\x1b[2;3H\x1b[2'~", {"abefghij", "klopqrst", "uvyz0123", "4589ABCD"},
            {2, 1});
    fullRow("DECDC of a huge count empties the rest of the rows", "\x1b[2;3H\x1b[99'~",
            {"ab", "kl", "uv", "45"}, {2, 1});
    fullRow("DECDC on the right half of a wide character", "\x1b[1;3H\xe4\xb8\xad\x1b[1;4H\x1b['~",
            {"ab efghij", "klmopqrst", "uvwyz0123", "45689ABCD"}, {3, 0});
    fullRow("SL", "\x1b[2;3H\x1b[2 @", {"cdefghij", "mnopqrst", "wxyz0123", "6789ABCD"}, {2, 1});
    fullRow("SL 0 shifts one column", "\x1b[0 @",
            {"bcdefghij", "lmnopqrst", "vwxyz0123", "56789ABCD"});
    fullRow("SL of a huge count empties the screen", "\x1b[99 @", {});
    fullRow("SL takes a wide character off the left edge whole", "\x1b[1;1H\xe4\xb8\xad\x1b[ @",
            {" cdefghij", "lmnopqrst", "vwxyz0123", "56789ABCD"}, {2, 0});
    fullRow("SR", "\x1b[2;3H\x1b[2 A",
            {"  abcdefgh", "  klmnopqr", "  uvwxyz01", "  456789AB"}, {2, 1});
    fullRow("SR pushes a wide character off the right edge whole",
            "\x1b[1;9H\xe4\xb8\xad\x1b[1;1H\x1b[ A",
            {" abcdefgh", " klmnopqrs", " uvwxyz012", " 456789ABC"}, {0, 0});
    fullRow("SR with the cursor outside the region does nothing", "\x1b[2;3r\x1b[4;1H\x1b[2 A",
            fullLines, {0, 3});
    fullRow("DECBI at the left edge shifts the region right", "\x1b[2;1H\x1b" "6X",
            {" abcdefghi", "Xklmnopqrs", " uvwxyz012", " 456789ABC"}, {1, 1});
    fullRow("DECBI elsewhere moves the cursor left", "\x1b[2;5H\x1b" "6X",
            {"abcdefghij", "klmXopqrst", "uvwxyz0123", "456789ABCD"}, {4, 1});
    fullRow("DECBI outside the region only writes", "\x1b[2;3r\x1b[4;1H\x1b" "6X",
            {"abcdefghij", "klmnopqrst", "uvwxyz0123", "X56789ABCD"}, {1, 3});
    fullRow("DECFI at the right edge shifts the region left", "\x1b[2;3r\x1b[2;10H\x1b" "9X",
            {"abcdefghij", "lmnopqrstX", "vwxyz0123", "456789ABCD"}, {9, 1});
    // The same within left and right margins, here columns 3 to 7.
    const QByteArray inMargins = "\x1b[?69h\x1b[3;7s";
    fullRow("DECIC shifts up to the right margin", inMargins + "\x1b[2;4H\x1b['}",
            {"abc defhij", "klm noprst", "uvw xyz123", "456 789BCD"}, {3, 1}, "margins");
    fullRow("DECDC pulls from the right margin", inMargins + "\x1b[2;4H\x1b['~",
            {"abcefg hij", "klmopq rst", "uvwyz0 123", "45689A BCD"}, {3, 1}, "margins");
    fullRow("DECIC right of the margins does nothing", inMargins + "\x1b[2;9H\x1b['}",
            fullLines, {8, 1}, "margins");
    fullRow("SL within the margins", inMargins + "\x1b[2;4H\x1b[ @",
            {"abdefg hij", "klnopq rst", "uvxyz0 123", "45789A BCD"}, {3, 1}, "margins");
    fullRow("SR within the margins", inMargins + "\x1b[2;4H\x1b[ A",
            {"ab cdefhij", "kl mnoprst", "uv wxyz123", "45 6789BCD"}, {3, 1}, "margins");
    fullRow("DECBI at the left margin shifts the margins' text right",
            inMargins + "\x1b[2;3H\x1b" "6",
            {"ab cdefhij", "kl mnoprst", "uv wxyz123", "45 6789BCD"}, {2, 1}, "margins");
    fullRow("DECBI left of the left margin moves the cursor", inMargins + "\x1b[2;2H\x1b" "6",
            fullLines, {0, 1}, "margins");
    fullRow("DECFI at the right margin shifts the margins' text left",
            inMargins + "\x1b[2;7H\x1b" "9",
            {"abdefg hij", "klnopq rst", "uvxyz0 123", "45789A BCD"}, {6, 1}, "margins");
    fullRow("DECFRA in origin mode counts from the margins",
            inMargins + "\x1b[?6h\x1b[88;1;1;9;9$x",
            {"abXXXXXhij", "klXXXXXrst", "uvXXXXX123", "45XXXXXBCD"}, {2, 0},
            "origin margins");
    fullRow("DECFI elsewhere moves the cursor right", "\x1b[2;5H\x1b" "9X",
            {"abcdefghij", "klmnoXqrst", "uvwxyz0123", "456789ABCD"}, {6, 1});
    fullRow("DECFI keeps a pending wrap", "x\x1b[1;10Hy\x1b" "9X",
            {"lmnopqrsy", "Xwxyz0123", "56789ABCD"}, {1, 1});

    // Resets and the alignment test.
    row("RIS", "\x1b[?1049h\x1b[?1000;1006h\x1b[4hab\x1b" "c", {}, {0, 0});
    row("DECSTR resets modes, not the cursor",
        "\x1b[?1h\x1b[4h\x1b[?25l\x1b[2;3r\x1b[3;3H\x1b[!pX", {"", "", "  X"}, {3, 2});
    row("DECSTR keeps the reports the program asked for, not the keys' modes",
        "\x1b[?1000;1006;1004;2004h\x1b[?1;66h\x1b[20h\x1b[!p", {}, {0, 0},
        "paste focus mouse=1000 sgr");
    row("DECCOLM, when allowed, clears and homes", "ab\x1b[2;3r\x1b[2;2H\x1b[?40h\x1b[?3hX",
        {"X"}, {1, 0});
    row("DECCOLM off the right edge of 132 columns",
        "\x1b[?40h\x1b[?3h\x1b[1;132HX\x1b[?3lY\x1b[1;99HZ", {"Y                                                                              Z"}, {79, 0});
    row("RIS goes back to 80 columns", "\x1b[?40h\x1b[?3h\x1b" "c\x1b[1;99HZ",
        {"                                                                               Z"}, {79, 0});
    row("DECCOLM not allowed does nothing", "ab\x1b[?3hX", {"abX"}, {3, 0});
    // To 132 columns: the text runs on past the old right margin and the screen's old edge.
    row("DECCOLM, when allowed, resets the left and right margins",
        "\x1b[?69h\x1b[3;7s\x1b[?40h\x1b[?3h\x1b[1;5H123456", {"    123456"}, {10, 0}, "margins");
    row("DECSCL is a soft reset", "\x1b[?1h\x1b[4h\x1b[2;3r\x1b[3;3H\x1b[62\"pX",
        {"", "", "  X"}, {3, 2});
    row("DECSCL at a level above xterm's does nothing", "\x1b[4h\x1b[65\"pX", {"X"}, {1, 0},
        "insert");

    // VT52 mode, as xterm 379 takes it.
    row("VT52 cursor moves", "\x1b[?2l\x1b" "B\x1b" "C\x1b" "CX\x1b" "A\x1b" "DY\x1b" "HZ",
        {"Z Y", "  X"}, {1, 0}, "vt52");
    row("VT52 direct cursor address", "\x1b[?2l\x1bY\"%X", {"", "", "     X"}, {6, 2}, "vt52");
    row("VT52 address outside the screen clamps", "\x1b[?2l\x1bY\x3f\x7fX\x1bY\x01\x02Y",
        {"Y", "", "", "         X"}, {1, 0}, "vt52");
    row("VT52 erases", "abc\r\ndef\r\nghi\x1b[?2l\x1bY!!\x1bJ\x1bY  \x1b" "K",
        {"", "d"}, {0, 0}, "vt52");
    row("VT52 reverse line feed scrolls at the top", "a\x1b[?2l\x1bH\x1bI" "b",
        {"b", "a"}, {1, 0}, "vt52");
    row("VT52 graphics, as xterm shows them", "\x1b[?2l\x1b" "F^_afq~\x1bGq",
        {QString::fromUtf8("^ \u25ae\u00b0\u23bc\u00b6q")}, {7, 0}, "vt52");
    row("VT52 keypad modes", "\x1b[?2l\x1b=", {}, {0, 0}, "keypad vt52");
    row("VT52 takes no CSI", "\x1b[?2l\x1b[2J", {"2J"}, {2, 0}, "vt52");
    row("VT52 ignores ANSI-only escapes", "ab\x1b[?2l\x1b" "7\x1b" "c\x1b" "D", {"ab"}, {1, 0},
        "vt52");
    row("ESC < leaves VT52 mode", "\x1b[?2l\x1b<\x1b[2;2HX", {"", " X"}, {2, 1});
    row("VT52 mode drops the character sets", "\x1b(0\x1b[?2l\x1b<q", {"q"}, {1, 0});
    row("DECALN", "\x1b[2;3r\x1b#8", {"EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"},
        {0, 0});

    // Strings.
    row("a hyperlink's text shows", "\x1b]8;;http://example.com\x1b\\link\x1b]8;;\x1b\\",
        {"link"}, {4, 0});
    row("a title is not text", "\x1b]2;title\x07" "ab", {"ab"}, {2, 0});

    // The left and right margins, here columns 3 to 7, as xterm 379 places the text, read back
    // from its screen; its cursor from CPR. margins is what the terminfo entry's smglr writes
    // for them (tput smglr 2 6).
    const QByteArray filled = "abcdefghij\r\nklmnopqrst\r\nuvwxyzABCD\r\nEFGHIJKL";
    const QByteArray margins = "\x1b[?69h\x1b[3;7s";
    row("DECALN resets origin mode and the margins",
        margins + "\x1b[?6h\x1b[2;3r\x1b#8\x1b[3;7s\x1b[2;2HX",
        {"EEEEEEEEEE", "EXEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, {2, 1}, "margins");
    row("smgrp: the right margin alone", "\x1b[?69h\x1b[;7s\x1b[1;5H123456", {"    123", "456"},
        {3, 1}, "margins");
    row("smglp: the left margin alone", "\x1b[?69h\x1b[3s\x1b[1;5H123456789",
        {"    123456", "  789"}, {5, 1}, "margins");
    const QByteArray region = "\x1b[2;3r";
    row("print wraps at the right margin to the left margin", margins + "\x1b[1;5H123456",
        {"    123", "  456"}, {5, 1}, "margins");
    row("print from left of the left margin wraps at the right margin",
        margins + "\x1b[2;1H123456789",
        {"", "1234567", "  89"}, {4, 2}, "margins");
    row("print from right of the right margin goes on to the edge", margins + "\x1b[1;9H12345",
        {"        12", "  345"}, {5, 1}, "margins");
    row("without autowrap the right margin is written over", margins + "\x1b[?7l\x1b[1;5H12345",
        {"    125"}, {6, 0}, "noautowrap margins");
    row("a wide character that does not fit the margins", margins + "\x1b[1;7H\xe4\xb8\xad",
        {"", QStringLiteral("  ") + wide}, {4, 1}, "margins");
    row("CR inside the margins", filled + margins + "\x1b[2;5H\rX",
        {"abcdefghij", "klXnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {3, 1}, "margins");
    row("CR left of the margins", filled + margins + "\x1b[2;2H\rX",
        {"abcdefghij", "Xlmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {1, 1}, "margins");
    row("CR right of the margins", filled + margins + "\x1b[2;9H\rX",
        {"abcdefghij", "klXnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {3, 1}, "margins");
    row("CUF stops at the right margin", margins + "\x1b[1;4H\x1b[9CX",
        {"      X"}, {6, 0}, "margins");
    row("CUF right of the margins", margins + "\x1b[1;8H\x1b[9CX",
        {"         X"}, {9, 0}, "margins");
    row("CUB stops at the left margin", margins + "\x1b[1;6H\x1b[9DX",
        {"  X"}, {3, 0}, "margins");
    row("CUB left of the margins", margins + "\x1b[1;2H\x1b[9DX",
        {"X"}, {1, 0}, "margins");
    row("BS at the left margin", margins + "\x1b[1;3H\bX",
        {"  X"}, {3, 0}, "margins");
    row("CUP in origin mode", margins + region + "\x1b[?6h\x1b[1;1HX\x1b[2;9HY",
        {"", "  X", "      Y"}, {6, 2}, "origin margins");
    row("origin mode homes to the margins", margins + "\x1b[?6hX",
        {"  X"}, {3, 0}, "origin margins");
    row("CHA in origin mode", margins + "\x1b[?6h\x1b[3GX\x1b[9GY",
        {"    X Y"}, {6, 0}, "origin margins");
    row("VPA in origin mode keeps the column", margins + region + "\x1b[?6h\x1b[1;3H\x1b[2dX",
        {"", "", "    X"}, {5, 2}, "origin margins");
    row("ICH inside the margins", filled + margins + "\x1b[1;4H\x1b[2@",
        {"abc  dehij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {3, 0}, "margins");
    row("ICH left of the margins", filled + margins + "\x1b[1;2H\x1b[2@",
        {"abcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {1, 0}, "margins");
    row("ICH right of the margins", filled + margins + "\x1b[1;9H\x1b[@",
        {"abcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {8, 0}, "margins");
    row("DCH inside the margins", filled + margins + "\x1b[1;4H\x1b[2P",
        {"abcfg  hij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {3, 0}, "margins");
    row("DCH left of the margins", filled + margins + "\x1b[1;1H\x1b[P",
        {"abcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {0, 0}, "margins");
    row("DCH right of the margins", filled + margins + "\x1b[1;9H\x1b[P",
        {"abcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {8, 0}, "margins");
    row("IL inside the margins", filled + margins + "\x1b[2;4H\x1b[L",
        {"abcdefghij", "kl     rst", "uvmnopqBCD", "EFwxyzAL"}, {2, 1}, "margins");
    row("IL left of the margins", filled + margins + "\x1b[2;1H\x1b[L",
        {"abcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {0, 1}, "margins");
    row("DL inside the margins", filled + margins + "\x1b[2;4H\x1b[M",
        {"abcdefghij", "klwxyzArst", "uvGHIJKBCD", "EF     L"}, {2, 1}, "margins");
    row("DL right of the margins", filled + margins + "\x1b[2;9H\x1b[M",
        {"abcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {8, 1}, "margins");
    row("SU", filled + margins + "\x1b[S",
        {"abmnopqhij", "klwxyzArst", "uvGHIJKBCD", "EF     L"}, {0, 0}, "margins");
    row("SD", filled + margins + "\x1b[2T",
        {"ab     hij", "kl     rst", "uvcdefgBCD", "EFmnopqL"}, {0, 0}, "margins");
    row("SU in a region", filled + margins + region + "\x1b[S",
        {"abcdefghij", "klwxyzArst", "uv     BCD", "EFGHIJKL"}, {0, 0}, "margins");
    row("LF at the bottom inside the margins", filled + margins + "\x1b[4;4H\nX",
        {"abmnopqhij", "klwxyzArst", "uvGHIJKBCD", "EF X   L"}, {4, 3}, "margins");
    row("LF at the bottom left of the margins", filled + margins + "\x1b[4;1H\nX",
        {"abcdefghij", "klmnopqrst", "uvwxyzABCD", "XFGHIJKL"}, {1, 3}, "margins");
    row("RI at the top inside the margins", filled + margins + "\x1b[1;4H\x1bMX",
        {"ab X   hij", "klcdefgrst", "uvmnopqBCD", "EFwxyzAL"}, {4, 0}, "margins");
    row("RI at the top right of the margins", filled + margins + "\x1b[1;9H\x1bMX",
        {"abcdefghXj", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {9, 0}, "margins");
    row("NEL at the bottom", filled + margins + "\x1b[4;5H\x1b" "EX",
        {"abmnopqhij", "klwxyzArst", "uvGHIJKBCD", "EFX    L"}, {3, 3}, "margins");
    row("REP wraps in the margins", margins + "\x1b[1;6Hx\x1b[4b",
        {"     xx", "  xxx"}, {5, 1}, "margins");
    row("insert mode within the margins", filled + margins + "\x1b[4h\x1b[1;4HXY",
        {"abcXYdehij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {5, 0}, "insert margins");
    row("DECSC and DECRC", margins + "\x1b[1;5H\x1b" "7\x1b[3;1H\x1b" "8X",
        {"    X"}, {5, 0}, "margins");
    row("DECRC restores origin mode",
        margins + "\x1b[?6h\x1b[1;2H\x1b" "7\x1b[?6l\x1b[3;1H\x1b" "8X\x1b[HY",
        {"  YX"}, {3, 0}, "origin margins");
    row("CSI s with DECLRMM sets the margins", QByteArray("\x1b[?69hab\x1b[s\x1b[3;3Hc\x1b[uX"),
        {"Xb", "", "  c"}, {1, 0}, "margins");
    row("resetting DECLRMM resets the margins", margins + "\x1b[?69l\x1b[1;5H123456",
        {"    123456"}, {9, 0});
    row("DECSLRM without DECLRMM saves the cursor",
        QByteArray("\x1b[1;5H\x1b[3;7s\x1b[2;1H\x1b[uX123456"),
        {"    X12345", "6"}, {1, 1});
    row("margins of one column are refused", QByteArray("\x1b[?69h\x1b[1;5H\x1b[4;4s123456"),
        {"    123456"}, {9, 0}, "margins");
    row("DECSTR resets the margins", margins + "\x1b[!p\x1b[1;5H123456",
        {"    123456"}, {9, 0});
    row("RIS resets the margins", margins + "\x1b" "c\x1b[1;5H123456",
        {"    123456"}, {9, 0});
    row("DECALN and the margins", margins + "\x1b#8\x1b[1;5H\rX",
        {"XEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE", "EEEEEEEEEE"}, {1, 0}, "margins");
    row("tab stops at the right margin", margins + "\x1b[1;4H\t\tX",
        {"      X"}, {6, 0}, "margins");
    row("tab right of the margins", margins + "\x1b[1;8H\tX",
        {"      X"}, {6, 0}, "margins");
    row("CNL to the left margin", margins + "\x1b[1;5H\x1b[EX",
        {"", "  X"}, {3, 1}, "margins");
    row("reverse wrap within the margins", margins + "\x1b[?45h\x1b[2;3H\bX",
        {"      X"}, {6, 0}, "margins");
    row("DECSTBM homes to the margins in origin mode", margins + "\x1b[?6h\x1b[2;3rX",
        {"", "  X"}, {3, 1}, "origin margins");
    row("a wide character cut by the left margin when scrolling",
        QByteArray("a\xe4\xb8\xad" "defghij\r\nklmnopqrst\x1b[?69h\x1b[3;7s\x1b[S"),
        {"a mnopqhij", "kl     rst"}, {0, 0}, "margins");
    row("EL ignores the margins", filled + margins + "\x1b[1;4H\x1b[K",
        {"abc", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {3, 0}, "margins");
    row("ECH ignores the margins", filled + margins + "\x1b[1;6H\x1b[4X",
        {"abcde    j", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {5, 0}, "margins");
    row("CBT goes past the left margin", margins + "\x1b[1;7H\x1b[3ZX",
        {"X"}, {1, 0}, "margins");
    row("CBT in origin mode stops at the left margin", margins + "\x1b[?6h\x1b[1;5H\x1b[3ZX",
        {"  X"}, {3, 0}, "origin margins");
    row("CHT in origin mode stops at the right margin", margins + "\x1b[?6h\x1b[1;1H\x1b[3IX",
        {"      X"}, {6, 0}, "origin margins");
    row("CBT left of the margins", QByteArray("\x1b[?69h\x1b[5;9s\x1b[1;4H\x1b[ZX"),
        {"X"}, {1, 0}, "margins");
    // Where xterm 379 lets the cursor out of the margins in origin mode, or leaves half a wide
    // character, the core keeps them whole: its row names say what xterm does.
    row("DECRC in origin mode within margins set since (xterm: left of them, at column 5)",
        margins + "\x1b[?6h\x1b[1;3H\x1b" "7\x1b[6;8s\x1b" "8X", {"     X"}, {6, 0},
        "origin margins");
    row("DECRC in origin mode within a region set since (xterm: above it, on row 1)",
        margins + "\x1b[?6h\x1b[1;3H\x1b" "7\x1b[2;3r\x1b" "8X", {"", "    X"}, {5, 1},
        "origin margins");
    row("ICH of two with a wide character across the right margin (xterm keeps its right half)",
        "abcdef\xe4\xb8\xadij" + margins + "\x1b[1;4H\x1b[2@", {"abc  de ij"}, {3, 0}, "margins");
    row("DCH with a wide character across the right margin (xterm keeps its left half)",
        "abcdef\xe4\xb8\xadij" + margins + "\x1b[1;4H\x1b[P", {"abcef   ij"}, {3, 0}, "margins");
    row("IL with a count past the region", filled + margins + region + "\x1b[2;4H\x1b[5L",
        {"abcdefghij", "kl     rst", "uv     BCD", "EFGHIJKL"}, {2, 1}, "margins");
    row("SD in a region", filled + margins + region + "\x1b[T",
        {"abcdefghij", "kl     rst", "uvmnopqBCD", "EFGHIJKL"}, {0, 0}, "margins");
    row("insert mode right of the margins", filled + margins + "\x1b[4h\x1b[1;9HX",
        {"abcdefghXj", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {9, 0}, "insert margins");
    row("LNM goes to the left margin", filled + margins + "\x1b[20h\x1b[1;5H\nX",
        {"abcdefghij", "klXnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {3, 1}, "newline margins");
    row("a wide character across the right margin, scrolled",
        QByteArray("abcdefghij\r\nklmnop\xe4\xb8\xadst\x1b[?69h\x1b[3;7s\x1b[2;4H\x1b[M"),
        {"abcdefghij", "kl      st"}, {2, 1}, "margins");
    row("ICH with a wide character at the right margin",
        QByteArray("abcde\xe4\xb8\xadhij\x1b[?69h\x1b[3;7s\x1b[1;4H\x1b[@"),
        {"abc de hij"}, {3, 0}, "margins");
    row("DECSLRM with no parameters", margins + "\x1b[s\x1b[1;5H123456",
        {"    123456"}, {9, 0}, "margins");
    row("DECSLRM in origin mode homes to the new margins",
        QByteArray("\x1b[?69h\x1b[?6h\x1b[4;8sX"),
        {"   X"}, {4, 0}, "origin margins");
    row("RI at the top left of the margins", filled + margins + "\x1b[1;1H\x1bMX",
        {"Xbcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKL"}, {1, 0}, "margins");
    row("a wide character across the right margin, scrolled into (xterm keeps a blank after it)",
        QByteArray("abcdefghij\r\nklmnop\xe4\xb8\xadst\x1b[?69h\x1b[3;7s\x1b[1;4H\x1b[L"),
        {"ab     hij", "klcdefg st", "  mnop"}, {2, 0}, "margins");

    // Output that crashed or hung the host before.
    row("17 parameters", "\x1b[0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16mX", {"X"}, {1, 0});
    row("a DECRQSS for a setting nobody knows", "\x1bP$q\"p\x1b\\\x1bP$qxyz\x1b\\X", {"X"},
        {1, 0});
    row("more parameters than are kept",
        QByteArray("\x1b[") + QByteArray("1;").repeated(200) + "31mX", {"X"}, {1, 0});
    row("a huge count", "ab\x1b[99999999@\x1b[99999999P\x1b[99999999L\x1b[99999999;99999999H",
        {}, {9, 3});
}

void tst_TerminalCore::screen()
{
    QFETCH(QByteArray, stream);
    QFETCH(QSize, size);
    QFETCH(QStringList, lines);
    QFETCH(QPoint, cursor);
    QFETCH(QString, modes);
    for (const bool pieces : {false, true}) {
        Screen screen(size.height(), size.width());
        feed(screen, stream, pieces);
        QCOMPARE(shown(screen), lines);
        QCOMPARE(screen.cursor(), cursor);
        QCOMPARE(::modes(screen), modes);
        checkInvariants(screen);
    }
}

// Which erase spares which protected cells, as xterm 379: DECSCA's only from DECSED, DECSEL
// and DECSERA, SPA's (ISO) from ED, EL, ECH, DECSED and DECSEL but not from the rectangles.
void tst_TerminalCore::protectedCells_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("lines");

    const QByteArray full = "abcdefghij\r\nklmnopqrst\r\nuvwxyz0123\r\n456789ABCD\x1b[2;3H";
    const QByteArray dec = full + "\x1b[1\"qPQ\x1b[0\"q";
    const QByteArray iso = full + "\x1bVPQ\x1bW";
    const QStringList kept{"", "  PQ"};
    const QStringList keptInLine{"abcdefghij", "  PQ", "uvwxyz0123", "456789ABCD"};
    const QStringList lineErased{"abcdefghij", "", "uvwxyz0123", "456789ABCD"};
    const struct
    {
        const char *name;
        QByteArray erase;
        QStringList dec;
        QStringList iso;
    } erases[] = {
        {"ED 0", "\x1b[1;1H\x1b[J", {}, kept},
        {"ED 1", "\x1b[4;10H\x1b[1J", {}, kept},
        {"ED 2", "\x1b[2J", {}, kept},
        {"EL 0", "\x1b[2;1H\x1b[K", lineErased, keptInLine},
        {"EL 1", "\x1b[2;10H\x1b[1K", lineErased, keptInLine},
        {"EL 2", "\x1b[2K", lineErased, keptInLine},
        {"ECH", "\x1b[2;1H\x1b[9X", {"abcdefghij", "         t", "uvwxyz0123", "456789ABCD"},
         {"abcdefghij", "  PQ     t", "uvwxyz0123", "456789ABCD"}},
        {"DECSED", "\x1b[?2J", kept, kept},
        {"DECSEL", "\x1b[2;1H\x1b[?2K", keptInLine, keptInLine},
        {"DECSERA", "\x1b[1;1;4;10${", kept, {}},
        {"DECERA", "\x1b[1;1;4;10$z", {}, {}},
    };
    for (const auto &erase : erases) {
        QTest::addRow("DECSCA, %s", erase.name) << dec + erase.erase << erase.dec;
        QTest::addRow("SPA, %s", erase.name) << iso + erase.erase << erase.iso;
    }
    QTest::newRow("SPA stays through SGR 0") << full + "\x1bV\x1b[0mPQ\x1bW\x1b[2J" << kept;
    QTest::newRow("DECSCA 0 ends SPA") << full + "\x1bV\x1b[0\"qPQ\x1b[2J" << QStringList();
    QTest::newRow("EPA ends DECSCA") << full + "\x1b[1\"q\x1bWPQ\x1b[?2J" << QStringList();
    QTest::newRow("DECSCA 1 ends SPA") << full + "\x1bV\x1b[1\"qPQ\x1b[2J" << QStringList();
    QTest::newRow("a guarded wide character across the edge of EL stays whole")
        << full + "\x1bV\xe4\xb8\xad\x1bW\x1b[2;4H\x1b[1K"
        << QStringList{"abcdefghij", QString::fromUtf8("  \xe4\xb8\xad") + "opqrst",
                       "uvwxyz0123", "456789ABCD"};
    QTest::newRow("DECFRA writes over protected cells")
        << dec + "\x1b[88;2;3;2;3$x\x1b[?2J" << QStringList{"", "   Q"};
}

void tst_TerminalCore::protectedCells()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, lines);
    for (const bool pieces : {false, true}) {
        Screen screen(4, 10);
        feed(screen, stream, pieces);
        QCOMPARE(shown(screen), lines);
        checkInvariants(screen);
    }
}

// What a resize of the window keeps, written before and seen after it.
void tst_TerminalCore::resize_data()
{
    QTest::addColumn<QByteArray>("before"); // on a 4x10 screen
    QTest::addColumn<QList<QSize>>("sizes"); // columns x rows, resized to each in turn
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("lines"); // of the scrollback, then of the screen
    QTest::addColumn<QPoint>("cursor");

    // Stops at the 5th and the 9th column only, as a program's tabs 4 sets them.
    const QByteArray stops = "\x1b[3g\x1b[5G\x1bH\x1b[9G\x1bH\r";
    QTest::newRow("tab stops set by HTS, wider")
        << stops << QList<QSize>{{20, 4}} << QByteArray("\ta\tb") << QStringList{"    a   b"}
        << QPoint(9, 0);
    QTest::newRow("tab stops set by HTS, narrower")
        << stops << QList<QSize>{{6, 4}} << QByteArray("\ta\tb") << QStringList{"    ab"}
        << QPoint(5, 0);
    QTest::newRow("a resize resets the left and right margins, as the region")
        << QByteArray("\x1b[?69h\x1b[3;7s") << QList<QSize>{{12, 4}}
        << QByteArray("\x1b[1;5H123456\x1b[?6h\x1b[HX") << QStringList{"X   123456"} << QPoint(1, 0);
    QTest::newRow("tab stops set by HTS, narrower and wider again")
        << stops << QList<QSize>{{6, 2}, {10, 4}} << QByteArray("\ta\tb")
        << QStringList{"    a   b"} << QPoint(9, 0);

    // Another width re-wraps what the terminal wrapped; "after" shows where the cursor is.
    const QByteArray letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS";
    QTest::newRow("narrower and wider again keeps every character, the scrollback's too")
        << letters << QList<QSize>{{3, 4}, {10, 4}} << QByteArray("Z")
        << QStringList{"abcdefghij", "klmnopqrst", "uvwxyzABCD", "EFGHIJKLMN", "OPQRSZ"}
        << QPoint(6, 3);
    QTest::newRow("narrower: the cursor stays on its character")
        << QByteArray("abcdefghijklmno\b\b\b") << QList<QSize>{{6, 4}} << QByteArray("X")
        << QStringList{"abcdef", "ghijkl", "Xno"} << QPoint(1, 2);
    QTest::newRow("wider: a line the program ended is not joined to the next")
        << QByteArray("abcdefghijkl\r\nmn") << QList<QSize>{{20, 4}} << QByteArray("Z")
        << QStringList{"abcdefghijkl", "mnZ"} << QPoint(3, 1);
    QTest::newRow("narrower and wider again: lines the program ended stay apart")
        << QByteArray("abc\r\ndef") << QList<QSize>{{2, 4}, {10, 4}} << QByteArray("Z")
        << QStringList{"abc", "defZ"} << QPoint(4, 1);
    QTest::newRow("narrower: a wide character at the edge goes whole to the next row")
        << "abcd" + wide.toUtf8() + "ef" << QList<QSize>{{5, 4}} << QByteArray("Z")
        << QStringList{"abcd", wide + "efZ"} << QPoint(4, 1);
    QTest::newRow("and wider again: the cell it left at the edge is not kept")
        << "abcd" + wide.toUtf8() + "ef" << QList<QSize>{{5, 4}, {10, 4}} << QByteArray("Z")
        << QStringList{"abcd" + wide + "efZ"} << QPoint(9, 0);
    QTest::newRow("narrower: a cursor waiting to wrap still waits after its character")
        << QByteArray("abcdefghij") << QList<QSize>{{5, 4}} << QByteArray("Z")
        << QStringList{"abcde", "fghij", "Z"} << QPoint(1, 2);
    QTest::newRow("the alternate screen is cut, not re-wrapped")
        << QByteArray("\x1b[?1049habcdefghijklmno") << QList<QSize>{{5, 4}} << QByteArray()
        << QStringList{"abcde", "klmno"} << QPoint(4, 1);
    QTest::newRow("the primary screen under the alternate one re-wraps, its cursor too")
        << QByteArray("abcdefgh\x1b[?1049hfull") << QList<QSize>{{5, 4}}
        << QByteArray("\x1b[?1049lZ") << QStringList{"abcde", "fghZ"} << QPoint(4, 1);
}

void tst_TerminalCore::resize()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<QSize>, sizes);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, lines);
    QFETCH(QPoint, cursor);
    for (const bool pieces : {false, true}) {
        Screen screen(4, 10);
        feed(screen, before, pieces);
        for (const QSize &size : sizes)
            screen.resize(size.height(), size.width());
        feed(screen, after, pieces);
        QCOMPARE(allLines(screen), lines);
        QCOMPARE(screen.cursor(), cursor);
        checkInvariants(screen);
    }
}

// A re-wrap that doubles the rows of a full scrollback keeps its newest lines, as many as its
// limit holds, and the text of each.
void tst_TerminalCore::rewrapKeepsTheScrollbackBound()
{
    Screen screen(4, 20);
    const int lines = Screen::ScrollbackLimit + 100;
    QByteArray stream;
    for (int i = 0; i < lines; ++i)
        stream += QByteArray::number(i).rightJustified(20, '.') + "\r\n";
    screen.write(stream);
    QCOMPARE(screen.scrollbackLines(), Screen::ScrollbackLimit);
    const auto line = [](int i) {
        return QString::number(i).rightJustified(20, QLatin1Char('.'));
    };
    // Each line on two rows: the screen's top row goes to the scrollback for the cursor's
    // blank line to stay on the screen, and the scrollback's oldest rows are dropped.
    screen.resize(4, 10);
    QCOMPARE(screen.scrollbackLines(), Screen::ScrollbackLimit);
    checkInvariants(screen);
    QCOMPARE(screen.text(1, 0, 10) + screen.text(2, 0, 10), line(lines - 1));
    QCOMPARE(screen.text(-3, 0, 10) + screen.text(-2, 0, 10), line(lines - 3));
    QCOMPARE(screen.cursor(), QPoint(0, 3));
    // Back on one row each, but for the oldest row, whose first half went; the screen takes
    // a line back from the scrollback.
    screen.resize(4, 20);
    QCOMPARE(screen.scrollbackLines(), Screen::ScrollbackLimit / 2 - 1);
    checkInvariants(screen);
    QCOMPARE(screen.text(-1, 0, 20), line(lines - 4));
    QCOMPARE(screen.text(0, 0, 20), line(lines - 3));
    QCOMPARE(screen.text(2, 0, 20), line(lines - 1));
    QCOMPARE(screen.text(-screen.scrollbackLines(), 0, 20), line(lines / 2 + 48).right(10));
}

// Flags, skin tones and ZWJ sequences take one cell pair; every other code point its own
// width. Cells as rowCells() shows them; rows apart with "/".
void tst_TerminalCore::emojiClusters_data()
{
    QTest::addColumn<QString>("text"); // written on a 3x10 screen
    QTest::addColumn<QString>("cells");
    QTest::addColumn<QPoint>("cursor");

    const QString de = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString f = QStringLiteral("\U0001F1EB");
    const QString thumb = QStringLiteral("\U0001F44D");
    const QString tone = QStringLiteral("\U0001F3FD");
    const QString zwj = QStringLiteral("\u200D");
    const QString family = QStringLiteral("\U0001F468") + zwj + QStringLiteral("\U0001F469")
                           + zwj + QStringLiteral("\U0001F467");
    const QString kiss = QStringLiteral("\U0001F469") + zwj + QStringLiteral("\u2764\uFE0F")
                         + zwj + QStringLiteral("\U0001F468");
    const auto row = [](const char *name, const QString &text, const QString &cells,
                        QPoint cursor) { QTest::newRow(name) << text << cells << cursor; };
    row("flag: a pair of regional indicators", de + "x", de + "||x", {3, 0});
    row("a lone regional indicator keeps its width", f + "x", f + "|x", {2, 0});
    row("three indicators: a flag and a lone one", de + f + "x", de + "||" + f + "|x", {4, 0});
    row("two flags", de + de, de + "||" + de + "|", {4, 0});
    row("skin tone", thumb + tone + "x", thumb + tone + "||x", {3, 0});
    row("skin tone after a letter stands alone", "a" + tone, "a|" + tone + "|", {3, 0});
    row("ZWJ family", family + "x", family + "||x", {3, 0});
    row("ZWJ sequence with a narrow heart inside", kiss + "x", kiss + "||x", {3, 0});
    row("ZWJ sequence begun by a narrow emoji joins nothing",
        QStringLiteral("\u2764") + zwj + QStringLiteral("\U0001F525"),
        QStringLiteral("\u2764") + zwj + QStringLiteral("|\U0001F525|"), {3, 0});
    row("ZWJ after a non-emoji joins nothing", "a" + zwj + thumb, "a" + zwj + "|" + thumb + "|",
        {3, 0});
    row("emoji after an emoji without a joiner stands alone", thumb + thumb,
        thumb + "||" + thumb + "|", {4, 0});
    row("a flag begun at the last column goes whole to the next row", "123456789" + de,
        "1|2|3|4|5|6|7|8|9| /" + de + "|", {2, 1});
    row("nothing joins across a cursor move", f + "\x1b[C\x1b[D" + f, f + "|" + f, {2, 0});
}

void tst_TerminalCore::emojiClusters()
{
    QFETCH(QString, text);
    QFETCH(QString, cells);
    QFETCH(QPoint, cursor);
    for (const bool pieces : {false, true}) {
        Screen screen(3, 10);
        feed(screen, text.toUtf8(), pieces);
        QStringList rows;
        for (int line = 0; line <= screen.cursor().y(); ++line)
            rows << rowCells(screen, line);
        QCOMPARE(rows.join(QLatin1Char('/')), cells);
        QCOMPARE(screen.cursor(), cursor);
        checkInvariants(screen);
    }
}

// Which lines go on on the next one, as a selection and a resize read them: only a line
// written to the screen's edges, not one wrapped within the left and right margins.
void tst_TerminalCore::lineWraps_data()
{
    QTest::addColumn<QByteArray>("stream"); // on a 4x10 screen
    QTest::addColumn<QList<bool>>("wraps"); // of each line of the screen

    QTest::newRow("autowrap") << QByteArray("0123456789abcdefghijk")
                              << QList<bool>{true, true, false, false};
    QTest::newRow("at the right margin")
        << QByteArray("\x1b[?69h\x1b[3;7s0123456789") << QList<bool>{false, false, false, false};
    QTest::newRow("at the screen's edge, right of the margins")
        << QByteArray("\x1b[?69h\x1b[3;7s\x1b[1;9H0123") << QList<bool>{false, false, false, false};
    QTest::newRow("at the screen's edge, from the left margin at the first column")
        << QByteArray("\x1b[?69h\x1b[1;7s\x1b[1;9H0123") << QList<bool>{true, false, false, false};
    QTest::newRow("margins of the whole width")
        << QByteArray("\x1b[?69h\x1b[1;10s0123456789ab") << QList<bool>{true, false, false, false};
}

void tst_TerminalCore::lineWraps()
{
    QFETCH(QByteArray, stream);
    QFETCH(QList<bool>, wraps);
    for (const bool pieces : {false, true}) {
        Screen screen(4, 10);
        feed(screen, stream, pieces);
        QList<bool> shown;
        for (int line = 0; line < screen.rows(); ++line)
            shown << screen.lineWraps(line);
        QCOMPARE(shown, wraps);
    }
}

void tst_TerminalCore::attributes_data()
{
    QTest::addColumn<QByteArray>("stream"); // then "x"
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("underline");
    QTest::addColumn<QString>("foreground");
    QTest::addColumn<QString>("background");

    using C = TerminalCell;
    const QString none = QStringLiteral("default");
    const auto row = [](const char *name, const QByteArray &stream, int attributes, int underline,
                        const QString &foreground, const QString &background) {
        QTest::newRow(name) << stream << attributes << underline << foreground << background;
    };
    row("plain", "", 0, 0, none, none);
    row("bold", "\x1b[1m", C::Bold, 0, none, none);
    row("bold takes the bright colour", "\x1b[1;31m", C::Bold, 0, "i9", none);
    row("dim", "\x1b[2m", C::Dim, 0, none, none);
    row("concealed", "\x1b[8m", C::Concealed, 0, none, none);
    row("22 ends bold and dim", "\x1b[1;2;22m", 0, 0, none, none);
    row("italic, blink, reverse, strike", "\x1b[3;5;7;9m",
        C::Italic | C::Blink | C::Reverse | C::Strike, 0, none, none);
    row("underline", "\x1b[4m", C::Underline, C::Single, none, none);
    row("curly underline", "\x1b[4:3m", C::Underline, C::Curly, none, none);
    row("4:0 ends the underline", "\x1b[4m\x1b[4:0m", 0, 0, none, none);
    row("double underline", "\x1b[21m", C::Underline, C::Double, none, none);
    row("24 ends the underline", "\x1b[4:5;24m", 0, 0, none, none);
    row("8 colours", "\x1b[32;43m", 0, 0, "i2", "i3");
    row("bright colours", "\x1b[90;107m", 0, 0, "i8", "i15");
    row("256 colours", "\x1b[38;5;196m", 0, 0, "i196", none);
    row("256 colours, colons", "\x1b[38:5:196m", 0, 0, "i196", none);
    row("256 colours, the last", "\x1b[38;5;255;48;5;255m", 0, 0, "i255", "i255");
    row("true colour", "\x1b[38;2;1;2;3m", 0, 0, "#010203", none);
    row("true colour, colons with a colour space", "\x1b[38:2::1:2:3m", 0, 0, "#010203", none);
    row("true colour, colons without one", "\x1b[48:2:1:2:3m", 0, 0, none, "#010203");
    row("a colour, then bold", "\x1b[38:5:196;1m", C::Bold, 0, "i196", none);
    row("bold, then a colour by 30-37", "\x1b[1m\x1b[34m", C::Bold, 0, "i12", none);
    row("bold keeps a colour chosen by index", "\x1b[1;38;5;1m", C::Bold, 0, "i1", none);
    row("bold keeps a colour chosen by index, colons", "\x1b[38:5:3;1m", C::Bold, 0, "i3", none);
    row("bold keeps a bright colour", "\x1b[1;93m", C::Bold, 0, "i11", none);
    row("a colour cut short is ignored", "\x1b[38;2;1m", 0, 0, none, none);
    // As xterm 379: a component past 255 leaves the colour as it was, its parameters taken.
    row("true colour past 255 is ignored", "\x1b[31;38;2;300;2;3;1m", C::Bold, 0, "i9", none);
    row("true colour past 255, colons", "\x1b[48:2::1:2:256;4m", C::Underline, C::Single, none,
        none);
    row("the underline's colour takes its own parameters", "\x1b[58:2::1:2:3;1m", C::Bold, 0,
        none, none);
    row("39 and 49", "\x1b[31;41;39;49m", 0, 0, none, none);
    row("0 keeps the protection", "\x1b[1\"q\x1b[1;31m\x1b[0m", C::Protected, 0, none, none);
    row("17 parameters", "\x1b[0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m",
        C::Bold | C::Dim | C::Italic | C::Underline | C::Blink | C::Reverse | C::Concealed
            | C::Strike,
        C::Single, none, none);
}

void tst_TerminalCore::attributes()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, attributes);
    QFETCH(int, underline);
    QFETCH(QString, foreground);
    QFETCH(QString, background);
    for (const bool pieces : {false, true}) {
        Screen screen(2, 10);
        feed(screen, stream + "x", pieces);
        const Screen::Cell cell = screen.cell(0, 0);
        QCOMPARE(cell.ch, char32_t(U'x'));
        QCOMPARE(int(cell.attributes), attributes);
        QCOMPARE(int(cell.underlineStyle), underline);
        QCOMPARE(colourName(cell.foreground), foreground);
        QCOMPARE(colourName(cell.background), background);
    }
}

// DECCARA and DECRARA on a full 4x10 screen, each cell's attributes as a hex digit: 1 bold,
// 2 underline, 4 reverse, 8 blink; as xterm 379 shows them.
void tst_TerminalCore::rectangleAttributes_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("attributes"); // of each row

    const QByteArray full = "abcdefghij\r\nklmnopqrst\r\nuvwxyz0123\r\n456789ABCD";
    const QString plain(10, QLatin1Char('0'));
    const auto row = [&](const char *name, const QByteArray &stream, QStringList rows) {
        while (rows.size() < 4)
            rows << plain;
        QTest::newRow(name) << full + stream << rows;
    };
    const QByteArray bold = "\x1b[1;4;7m\x1b[1;1Habcdef\x1b[0m";
    row("DECCARA changes the text from corner to corner by default", "\x1b[1;2;2;3;1;4$r",
        {"0333333333", "3330000000"});
    row("DECCARA of a rectangle after DECSACE 2", "\x1b[2*x\x1b[1;2;2;3;1$r",
        {"0110000000", "0110000000"});
    row("DECSACE 1 goes back to the text", "\x1b[2*x\x1b[1*x\x1b[1;2;2;3;5$r",
        {"0888888888", "8880000000"});
    row("DECSACE 2 stays through DECSTR", "\x1b[2*x\x1b[!p\x1b[1;2;2;3;1$r",
        {"0110000000", "0110000000"});
    row("RIS goes back to the text", "\x1b[2*x\x1b" "c" + full + "\x1b[1;2;2;3;1$r",
        {"0111111111", "1110000000"});
    row("DECCARA whose left is right of its right does nothing", "\x1b[1;8;2;3;7$r", {});
    row("DECCARA 0 resets them all", bold + "\x1b[1;2;1;4;0$r", {"7000770000"});
    row("DECCARA without attributes does nothing", bold + "\x1b[1;2;1;4$r", {"7777770000"});
    row("DECCARA 22 and 27", bold + "\x1b[1;2;1;4;22;27$r", {"7222770000"});
    row("DECCARA takes its attributes in their order", "\x1b[2*x\x1b[1;2;2;3;1;0;4$r",
        {"0220000000", "0220000000"});
    row("DECCARA leaves colours, italic and double underline",
        bold + "\x1b[1;2;1;4;3;21;31;42;44;47;8$r", {"7777770000"});
    row("DECCARA reaches cells without text", "\x1b[3;1H\x1b[2K\x1b[3;3;3;5;7$r",
        {plain, plain, "0044400000"});
    row("DECCARA in origin mode stays in the region", "\x1b[2;3r\x1b[?6h\x1b[1;1;9;9;7$r",
        {plain, "4444444444", "4444444440"});
    row("DECCARA past the bottom right corner is cut", "\x1b[2*x\x1b[4;9;99;99;1$r",
        {plain, plain, plain, "0000000011"});
    row("DECCARA over half a wide character changes it whole",
        "\x1b[1;3H\xe4\xb8\xad\x1b[2*x\x1b[1;4;1;4;7$r", {"0044000000"});
    row("DECRARA", "\x1b[1m\x1b[1;1Habc\x1b[0m\x1b[1;2;1;4;1;7$t", {"1445000000"});
    row("DECRARA 0 does nothing", "\x1b[1m\x1b[1;1Habc\x1b[0m\x1b[1;1;1;4;0$t", {"1110000000"});
    row("DECRARA of the underline", "\x1b[1;1;1;4;4$t", {"2222000000"});
}

void tst_TerminalCore::rectangleAttributes()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, attributes);
    using C = TerminalCell;
    for (const bool pieces : {false, true}) {
        Screen screen(4, 10);
        feed(screen, stream, pieces);
        QStringList rows;
        for (int line = 0; line < 4; ++line) {
            QString digits;
            for (int column = 0; column < 10; ++column) {
                const Screen::Cell cell = screen.cell(line, column);
                const int a = cell.attributes;
                QCOMPARE(cell.underlineStyle == C::NoUnderline, !(a & C::Underline));
                digits += QString::number((a & C::Bold ? 1 : 0) | (a & C::Underline ? 2 : 0)
                                              | (a & C::Reverse ? 4 : 0) | (a & C::Blink ? 8 : 0),
                                          16);
            }
            rows << digits;
        }
        QCOMPARE(rows, attributes);
        checkInvariants(screen);
    }
}

// The backgrounds the cells of the first row take, as xterm 379: the erases and shifts
// blank to the current one, as ED does, but DECSERA takes only the characters. Each cell as
// '-' (the default) or the index of its colour.
void tst_TerminalCore::rectangleColours_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("backgrounds");

    const QByteArray red = "\x1b[41mabcdef\x1b[44m";
    QTest::newRow("DECERA") << red + "\x1b[1;1;1;3$z" << "   def" << "444111----";
    QTest::newRow("DECSERA keeps the colours") << red + "\x1b[1;1;1;3${" << "   def"
                                               << "111111----";
    QTest::newRow("DECSEL") << red + "\x1b[1;1H\x1b[?K" << "" << "4444444444";
    QTest::newRow("SL") << red + "\x1b[1;1H\x1b[2 @" << "cdef" << "1111----44";
    QTest::newRow("DECIC") << red + "\x1b[1;1H\x1b['}" << " abcdef" << "4111111---";
    QTest::newRow("DECFRA") << red + "\x1b[88;1;1;1;2$x" << "XXcdef" << "441111----";
}

void tst_TerminalCore::rectangleColours()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, text);
    QFETCH(QString, backgrounds);
    for (const bool pieces : {false, true}) {
        Screen screen(4, 10);
        feed(screen, stream, pieces);
        QCOMPARE(screen.text(0, 0, 10), text);
        QString seen;
        for (int column = 0; column < 10; ++column) {
            const TerminalColour colour = screen.cell(0, column).background;
            seen += colour.kind == TerminalColour::Default ? QStringLiteral("-")
                                                           : QString::number(colour.red);
        }
        QCOMPARE(seen, backgrounds);
    }
}

void tst_TerminalCore::replies_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("replies");

    // The answers are xterm 379's unless a row says otherwise. DA: xterm's level, VT420,
    // with only the features of it the core has (xterm also says 1, 2, 9, 15-18, 21, 28).
    QTest::newRow("DA") << QByteArray("\x1b[c") << QByteArray("\x1b[?64;1;6;21;22;28c");
    QTest::newRow("DA with its parameter") << QByteArray("\x1b[0c") << QByteArray("\x1b[?64;1;6;21;22;28c");
    QTest::newRow("secondary DA") << QByteArray("\x1b[>c") << QByteArray("\x1b[>41;379;0c");
    QTest::newRow("tertiary DA") << QByteArray("\x1b[=c") << QByteArray("\x1bP!|00000000\x1b\\");
    QTest::newRow("DECID") << QByteArray("\x1bZ") << QByteArray("\x1b[?64;1;6;21;22;28c");
    QTest::newRow("DSR") << QByteArray("\x1b[5n") << QByteArray("\x1b[0n");
    QTest::newRow("CPR") << QByteArray("ab\x1b[6n") << QByteArray("\x1b[1;3R");
    QTest::newRow("CPR in origin mode") << QByteArray("\x1b[2;3r\x1b[?6h\x1b[2;2H\x1b[6n")
                                        << QByteArray("\x1b[2;2R");
    QTest::newRow("DECXCPR") << QByteArray("\x1b[?6n") << QByteArray("\x1b[?1;1;1R");
    QTest::newRow("DSR printer: none") << QByteArray("\x1b[?15n") << QByteArray("\x1b[?13n");
    QTest::newRow("DSR keys a program defines: locked, as none can be (xterm: unlocked, 20)")
        << QByteArray("\x1b[?25n") << QByteArray("\x1b[?21n");
    QTest::newRow("DSR keyboard") << QByteArray("\x1b[?26n") << QByteArray("\x1b[?27;1;0;0n");
    QTest::newRow("DSR locator: none (xterm has one: 53)") << QByteArray("\x1b[?53n\x1b[?55n")
                                                          << QByteArray("\x1b[?50n\x1b[?50n");
    QTest::newRow("DSR locator type") << QByteArray("\x1b[?56n") << QByteArray("\x1b[?57;0n");
    QTest::newRow("DSR data integrity") << QByteArray("\x1b[?75n") << QByteArray("\x1b[?70n");
    QTest::newRow("DSR sessions") << QByteArray("\x1b[?85n") << QByteArray("\x1b[?83n");
    QTest::newRow("DSR macro space and checksum: none, unanswered (xterm answers them)")
        << QByteArray("\x1b[?62n\x1b[?63n") << QByteArray();
    QTest::newRow("DSR unknown, and xterm's undocumented ?5 (xterm: ?0n)")
        << QByteArray("\x1b[?996n\x1b[?5n\x1b[996n\x1b[15n") << QByteArray();
    QTest::newRow("DECRQM, set") << QByteArray("\x1b[?2004h\x1b[?2004$p")
                                 << QByteArray("\x1b[?2004;1$y");
    QTest::newRow("DECRQM, unknown") << QByteArray("\x1b[?9999$p") << QByteArray("\x1b[?9999;0$y");
    QTest::newRow("DECRQM, a mode xterm does not know") << QByteArray("\x1b[?2026h\x1b[?2026$p")
                                                        << QByteArray("\x1b[?2026;0$y");
    QTest::newRow("DECRQM, alternate scroll, on from the start")
        << QByteArray("\x1b[?1007$p\x1b[?1007l\x1b[?1007$p")
        << QByteArray("\x1b[?1007;1$y\x1b[?1007;2$y");
    QTest::newRow("DECRQM, ANSI") << QByteArray("\x1b[4$p") << QByteArray("\x1b[4;2$y");
    QTest::newRow("DECRQM, ANSI, permanently reset") << QByteArray("\x1b[13$p\x1b[1$p")
                                                     << QByteArray("\x1b[13;4$y\x1b[1;4$y");
    QTest::newRow("DECRQM, ANSI, unknown") << QByteArray("\x1b[34$p") << QByteArray("\x1b[34;0$y");
    // The number the parser kept, bounded as xterm's parser bounds it.
    QTest::newRow("DECRQM, a number past the parameters' bound")
        << QByteArray("\x1b[?99999$p\x1b[99999$p\x1b[?65535$p")
        << QByteArray("\x1b[?65535;0$y\x1b[65535;0$y\x1b[?65535;0$y");
    QTest::newRow("DECRQM, one tracking mode at a time")
        << QByteArray("\x1b[?1000h\x1b[?1002$p\x1b[?1000$p")
        << QByteArray("\x1b[?1002;2$y\x1b[?1000;1$y");
    QTest::newRow("DECRQM, one mouse encoding at a time")
        << QByteArray("\x1b[?1006h\x1b[?1015h\x1b[?1006$p\x1b[?1015$p")
        << QByteArray("\x1b[?1006;2$y\x1b[?1015;1$y");
    QTest::newRow("DECRQM, each alternate screen mode tells the screen shown")
        << QByteArray("\x1b[?47h\x1b[?1047$p\x1b[?1049$p\x1b[?47$p")
        << QByteArray("\x1b[?1047;1$y\x1b[?1049;1$y\x1b[?47;1$y");
    // XTSAVE and XTRESTORE, seen through DECRQM.
    QTest::newRow("XTRESTORE") << QByteArray("\x1b[?25l\x1b[?25s\x1b[?25h\x1b[?25r\x1b[?25$p")
                               << QByteArray("\x1b[?25;2$y");
    QTest::newRow("XTSAVE, XTRESTORE, several modes in one")
        << QByteArray("\x1b[?1h\x1b[?7l\x1b[?1;7s\x1b[?1l\x1b[?7h\x1b[?1;7r\x1b[?1$p\x1b[?7$p")
        << QByteArray("\x1b[?1;1$y\x1b[?7;2$y");
    QTest::newRow("XTSAVE, the last save counts, and stays for a second restore")
        << QByteArray("\x1b[?1h\x1b[?1s\x1b[?1l\x1b[?1s\x1b[?1h\x1b[?1r\x1b[?1$p\x1b[?1h\x1b[?1r"
                      "\x1b[?1$p")
        << QByteArray("\x1b[?1;2$y\x1b[?1;2$y");
    QTest::newRow("XTRESTORE, the tracking mode saved")
        << QByteArray("\x1b[?1000h\x1b[?1000s\x1b[?1003h\x1b[?1000r\x1b[?1000$p\x1b[?1003$p")
        << QByteArray("\x1b[?1000;1$y\x1b[?1003;2$y");
    QTest::newRow("XTRESTORE, origin mode homes the cursor as setting it does")
        << QByteArray("\x1b[2;3r\x1b[?6h\x1b[?6s\x1b[?6l\x1b[3;3H\x1b[?6r\x1b[?6$p\x1b[6n")
        << QByteArray("\x1b[?6;1$y\x1b[1;1R");
    QTest::newRow("XTRESTORE, back to the primary screen")
        << QByteArray("\x1b[?1049s\x1b[?1049h\x1b[?1049r\x1b[?1049$p")
        << QByteArray("\x1b[?1049;2$y");
    QTest::newRow("XTRESTORE, back to the alternate screen")
        << QByteArray("\x1b[?1049h\x1b[?1049s\x1b[?1049l\x1b[?1049r\x1b[?1049$p")
        << QByteArray("\x1b[?1049;1$y");
    QTest::newRow("XTSAVE, kept across a full and a soft reset")
        << QByteArray("\x1b[?25l\x1b[?25s\x1b[?25h\x1b" "c\x1b[?25r\x1b[?25$p\x1b[?25h\x1b[!p"
                      "\x1b[?25r\x1b[?25$p")
        << QByteArray("\x1b[?25;2$y\x1b[?25;2$y");
    QTest::newRow("XTSAVE and XTRESTORE without a mode do nothing")
        << QByteArray("\x1b[?7l\x1b[?s\x1b[?7h\x1b[?7r\x1b[?7$p\x1b[?7s\x1b[?7l\x1b[?r\x1b[?7$p")
        << QByteArray("\x1b[?7;1$y\x1b[?7;2$y");
    QTest::newRow("XTRESTORE of a mode never saved")
        << QByteArray("\x1b[?5h\x1b[?5r\x1b[?5$p") << QByteArray("\x1b[?5;1$y");
    QTest::newRow("XTSAVE, unknown and fixed modes")
        << QByteArray("\x1b[?4444h\x1b[?4444s\x1b[?4444r\x1b[?4444$p\x1b[?8s\x1b[?8r\x1b[?8$p")
        << QByteArray("\x1b[?4444;0$y\x1b[?8;4$y");
    QTest::newRow("XTRESTORE, the keypad and backarrow modes too (xterm 379 leaves them)")
        << QByteArray("\x1b[?66;67h\x1b[?66;67s\x1b[?66;67l\x1b[?66;67r\x1b[?66$p\x1b[?67$p")
        << QByteArray("\x1b[?66;1$y\x1b[?67;1$y");
    QTest::newRow("DECRQSS SGR, bold makes the first 8 bright")
        << QByteArray("\x1b[1;31m\x1bP$qm\x1b\\") << QByteArray("\x1bP1$r0;1;91m\x1b\\");
    QTest::newRow("DECRQSS SGR, nothing set") << QByteArray("\x1bP$qm\x1b\\")
                                              << QByteArray("\x1bP1$r0m\x1b\\");
    QTest::newRow("DECRQSS SGR, every attribute, in xterm's order")
        << QByteArray("\x1b[1;2;3;4;5;7;8;9m\x1bP$qm\x1b\\")
        << QByteArray("\x1bP1$r0;1;4;5;7;8;2;3;9m\x1b\\");
    QTest::newRow("DECRQSS SGR, rapid blink is blink") << QByteArray("\x1b[6m\x1bP$qm\x1b\\")
                                                       << QByteArray("\x1bP1$r0;5m\x1b\\");
    QTest::newRow("DECRQSS SGR, double underline") << QByteArray("\x1b[21m\x1bP$qm\x1b\\")
                                                   << QByteArray("\x1bP1$r0;21m\x1b\\");
    QTest::newRow("DECRQSS SGR, curly underline (xterm 379 has none)")
        << QByteArray("\x1b[4:3m\x1bP$qm\x1b\\") << QByteArray("\x1bP1$r0;4:3m\x1b\\");
    QTest::newRow("DECRQSS SGR, the 16 colours by their own numbers")
        << QByteArray("\x1b[31;42;91m\x1bP$qm\x1b\\\x1b[0;101m\x1bP$qm\x1b\\")
        << QByteArray("\x1bP1$r0;91;42m\x1b\\\x1bP1$r0;101m\x1b\\");
    QTest::newRow("DECRQSS SGR, the 16 colours chosen by index")
        << QByteArray("\x1b[38;5;1;48;5;9m\x1bP$qm\x1b\\\x1b[0;38;5;15;48;5;3m\x1bP$qm\x1b\\")
        << QByteArray("\x1bP1$r0;31;101m\x1b\\\x1bP1$r0;97;43m\x1b\\");
    QTest::newRow("DECRQSS SGR, 256 and direct colours")
        << QByteArray("\x1b[1;4;38;5;100;48;2;1;2;3m\x1bP$qm\x1b\\")
        << QByteArray("\x1bP1$r0;1;4;38:5:100;48:2::1:2:3m\x1b\\");
    QTest::newRow("DECRQSS SGR, protection is not an attribute")
        << QByteArray("\x1b[1\"q\x1bP$qm\x1b\\") << QByteArray("\x1bP1$r0m\x1b\\");
    QTest::newRow("DECRQSS SGR, the last of 256 colours")
        << QByteArray("\x1b[38;5;255;48:5:255m\x1bP$qm\x1b\\")
        << QByteArray("\x1bP1$r0;38:5:255;48:5:255m\x1b\\");
    QTest::newRow("DECRQSS region") << QByteArray("\x1b[2;3r\x1bP$qr\x1b\\")
                                    << QByteArray("\x1bP1$r2;3r\x1b\\");
    QTest::newRow("DECRQSS cursor style") << QByteArray("\x1b[4 q\x1bP$q q\x1b\\")
                                          << QByteArray("\x1bP1$r4 q\x1b\\");
    QTest::newRow("DECRQSS cursor style, at first and by default")
        << QByteArray("\x1bP$q q\x1b\\\x1b[0 q\x1bP$q q\x1b\\")
        << QByteArray("\x1bP1$r2 q\x1b\\\x1bP1$r1 q\x1b\\");
    QTest::newRow("DECRQSS region, at first") << QByteArray("\x1bP$qr\x1b\\")
                                              << QByteArray("\x1bP1$r1;4r\x1b\\");
    QTest::newRow("DECRQSS page size")
        << QByteArray("\x1bP$qt\x1b\\\x1bP$q$|\x1b\\\x1bP$q*|\x1b\\")
        << QByteArray("\x1bP1$r4t\x1b\\\x1bP1$r10$|\x1b\\\x1bP1$r4*|\x1b\\");
    QTest::newRow("DECRQSS left and right margins, at first, set and reset with DECLRMM")
        << QByteArray("\x1bP$qs\x1b\\\x1b[?69h\x1b[2;5s\x1bP$qs\x1b\\\x1b[?69l\x1bP$qs\x1b\\")
        << QByteArray("\x1bP1$r1;10s\x1b\\\x1bP1$r2;5s\x1b\\\x1bP1$r1;10s\x1b\\");
    QTest::newRow("DECRQSS left and right margins, the right one past the screen")
        << QByteArray("\x1b[?69h\x1b[5;99s\x1bP$qs\x1b\\") << QByteArray("\x1bP1$r5;10s\x1b\\");
    QTest::newRow("DECRQSS left and right margins, not set without DECLRMM")
        << QByteArray("\x1b[2;5s\x1bP$qs\x1b\\") << QByteArray("\x1bP1$r1;10s\x1b\\");
    QTest::newRow("CPR and DECXCPR in origin mode count from the margins")
        << QByteArray("\x1b[?69h\x1b[3;7s\x1b[?6h\x1b[2;2H\x1b[6n\x1b[?6n")
        << QByteArray("\x1b[2;2R\x1b[?2;2;1R");
    QTest::newRow("DECRQSS protection")
        << QByteArray("\x1b[1\"q\x1bP$q\"q\x1b\\\x1b[2\"q\x1bP$q\"q\x1b\\")
        << QByteArray("\x1bP1$r1\"q\x1b\\\x1bP1$r0\"q\x1b\\");
    QTest::newRow("DECRQSS conformance level") << QByteArray("\x1bP$q\"p\x1b\\")
                                               << QByteArray("\x1bP1$r64;1\"p\x1b\\");
    QTest::newRow("DECRQSS unknown") << QByteArray("\x1bP$qxyz\x1b\\") << QByteArray("\x1bP0$r\x1b\\");
    QTest::newRow("DECRQSS with a parameter goes unanswered")
        << QByteArray("\x1bP1$qm\x1b\\\x1bP0$qm\x1b\\\x1bP;$qr\x1b\\") << QByteArray();
    QTest::newRow("DECRQSS, settings xterm does not tell")
        << QByteArray("\x1bP$q*x\x1b\\\x1bP$q$}\x1b\\\x1bP$q>m\x1b\\\x1bP$q\x1b\\\x1bP$qmm\x1b\\"
                      "\x1bP$q\"s\x1b\\")
        << QByteArray("\x1bP0$r\x1b\\").repeated(6);
    QTest::newRow("XTGETTCAP") << QByteArray("\x1bP+q544e\x1b\\") << QByteArray("\x1bP0+r\x1b\\");
    // The colours' own cases are the palette's (tst_terminalpalette); here each command goes
    // to it, and the answers end as their queries did.
    QTest::newRow("colour commands go to the palette")
        << QByteArray("\x1b]4;1;#ff0000\x07\x1b]104\x07\x1b]4;1;?\x1b\\\x1b]10;#010203\x07"
                      "\x1b]110\x07\x1b]11;#040506\x07\x1b]111\x07\x1b]10;?;?\x07")
        << QByteArray("\x1b]4;1;rgb:cdcd/3131/3131\x1b\\\x1b]10;rgb:d8d8/d8d8/d8d8\x07"
                      "\x1b]11;rgb:1c1c/1c1c/1c1c\x07");
    QTest::newRow("special, cursor, pointer, Tek and highlight colours go to the palette")
        << QByteArray("\x1b]5;0;red\x07\x1b]5;0;?\x1b\\\x1b]105\x07\x1b]4;256;?\x07"
                      "\x1b]12;#010203\x07\x1b]12;?\x1b\\\x1b]112\x07\x1b]19;#040506\x07"
                      "\x1b]18;?;?\x07\x1b]119\x07\x1b]13;?\x07")
        << QByteArray("\x1b]5;0;rgb:ffff/0000/0000\x1b\\\x1b]4;256;rgb:d8d8/d8d8/d8d8\x07"
                      "\x1b]12;rgb:0101/0202/0303\x1b\\\x1b]18;rgb:d8d8/d8d8/d8d8\x07"
                      "\x1b]19;rgb:0404/0505/0606\x07\x1b]13;rgb:d8d8/d8d8/d8d8\x07");
    QTest::newRow("every reset and the cursor's")
        << QByteArray("\x1b]12;red\x07\x1b]113\x07\x1b]114\x07\x1b]115\x07\x1b]116\x07"
                      "\x1b]117\x07\x1b]118\x07\x1b]12;?\x07\x1b]112\x07\x1b]12;?\x07")
        << QByteArray("\x1b]12;rgb:ffff/0000/0000\x07\x1b]12;rgb:d8d8/d8d8/d8d8\x07");
    QTest::newRow("a full reset restores the colours")
        << QByteArray("\x1b]4;1;#ff0000\x07\x1b]11;#040506\x07\x1b" "c\x1b]4;1;?\x07\x1b]11;?\x07")
        << QByteArray("\x1b]4;1;rgb:cdcd/3131/3131\x07\x1b]11;rgb:1c1c/1c1c/1c1c\x07");
    QTest::newRow("DECRQSS DECSCL at each level")
        << QByteArray("\x1bP$q\"p\x1b\\\x1b[62;1\"p\x1bP$q\"p\x1b\\\x1b[63;2\"p\x1bP$q\"p\x1b\\"
                      "\x1b[65\"p\x1bP$q\"p\x1b\\")
        << QByteArray("\x1bP1$r64;1\"p\x1b\\\x1bP1$r62;1\"p\x1b\\\x1bP1$r63;1\"p\x1b\\"
                      "\x1bP1$r63;1\"p\x1b\\");
    QTest::newRow("DECCOLM as DECRQM tells it, 132 columns only when allowed")
        << QByteArray("\x1b[?3h\x1b[?3$p\x1b[?40h\x1b[?3h\x1b[?3$p\x1b[?40l\x1b[?3l\x1b[?3$p"
                      "\x1b[?40h\x1b[?3l\x1b[?3$p\x1b[?3h\x1b" "c\x1b[?3$p")
        << QByteArray("\x1b[?3;2$y\x1b[?3;1$y\x1b[?3;1$y\x1b[?3;2$y\x1b[?3;2$y");
    QTest::newRow("DECSCL at VT100 level is not reported, the rest is")
        << QByteArray("\x1b[61\"p\x1bP$q\"p\x1b\\\x1bP$qm\x1b\\") << QByteArray("\x1bP1$r0m\x1b\\");
    QTest::newRow("out of VT52 mode at VT100 level; a full reset is VT420 again")
        << QByteArray("\x1b[?2l\x1b<\x1bP$q\"p\x1b\\\x1b" "c\x1bP$q\"p\x1b\\")
        << QByteArray("\x1bP1$r64;1\"p\x1b\\");
    QTest::newRow("VT52 identify")
        << QByteArray("\x1b[?2l\x1bZ\x1b[c") << QByteArray("\x1b/Z");
    QTest::newRow("DECANM: set, then no reply in VT52 mode, then set again")
        << QByteArray("\x1b[?2$p\x1b[?2h\x1b[?2$p\x1b[?2l\x1b[?2$p\x1b<\x1b[?2$p")
        << QByteArray("\x1b[?2;1$y\x1b[?2;1$y\x1b[?2;1$y");
    QTest::newRow("the window is never reported")
        << QByteArray("\x1b[18t\x1b[19t\x1b[14t\x1b[13t\x1b[11t\x1b[15t") << QByteArray();
    QTest::newRow("the title is never reported") << QByteArray("\x1b]2;x\x07\x1b[21t\x1b[20t")
                                                 << QByteArray();
    QTest::newRow("the clipboard is never read") << QByteArray("\x1b]52;c;?\x07") << QByteArray();
}

void tst_TerminalCore::replies()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, replies);
    for (const bool pieces : {false, true}) {
        Screen screen(4, 10);
        feed(screen, stream, pieces);
        QCOMPARE(screen.pendingReplies(), replies);
    }
}

// A program that asks and never reads gets a few answers, not memory without end.
void tst_TerminalCore::repliesAreBounded()
{
    Screen screen(4, 10);
    QSignalSpy pending(&screen, &Screen::repliesPending);
    screen.write(QByteArray("\x1b[c").repeated(50000));
    QVERIFY(!screen.pendingReplies().isEmpty());
    QVERIFY(screen.pendingReplies().size() <= Screen::ReplyBudget);
    QCOMPARE(pending.count(), 1);
    // Every colour of one sequence answers, and the answers stop at the budget whole.
    screen.takeReplies();
    QByteArray everyColour = "\x1b]4";
    for (int index = 0; index < 261; ++index)
        everyColour += ';' + QByteArray::number(index) + ";?";
    screen.write((everyColour + "\x07").repeated(100));
    const QByteArray answers = screen.takeReplies();
    QVERIFY(!answers.isEmpty());
    QVERIFY(answers.size() <= Screen::ReplyBudget);
    QVERIFY2(answers.endsWith('\x07') && answers.count("\x1b]4;") == answers.count('\x07'),
             answers.right(40).constData());
    screen.takeReplies();
    screen.write(QByteArray("\x1b[5n"));
    QCOMPARE(screen.takeReplies(), QByteArray("\x1b[0n"));
}

// Every mode the core knows, and a few it does not, as DECRQM tells it at first, after set and
// after reset. The answers are xterm 379's but where a row's name gives xterm's: a mode the
// core does not have is told as fixed in the state the core keeps.
void tst_TerminalCore::modeReports_data()
{
    QTest::addColumn<QByteArray>("mode"); // "?N" for a DEC private mode
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("afterSet");
    QTest::addColumn<int>("afterReset");

    const auto row = [](const char *name, const QByteArray &mode, int first, int afterSet,
                        int afterReset) {
        QTest::newRow(name) << mode << first << afterSet << afterReset;
    };
    // ANSI modes.
    row("GATM", "1", 4, 4, 4);
    row("KAM, never locked (xterm: 2 1 2)", "2", 4, 4, 4);
    row("CRM, controls never shown (xterm: 2 2 2)", "3", 4, 4, 4);
    row("IRM", "4", 2, 1, 2);
    row("SRTM", "5", 4, 4, 4);
    row("VEM", "7", 4, 4, 4);
    row("HEM", "10", 4, 4, 4);
    row("PUM", "11", 4, 4, 4);
    row("SRM, no local echo (xterm: 1 1 2)", "12", 3, 3, 3);
    row("FEAM", "13", 4, 4, 4);
    row("FETM", "14", 4, 4, 4);
    row("MATM", "15", 4, 4, 4);
    row("TTM", "16", 4, 4, 4);
    row("SATM", "17", 4, 4, 4);
    row("TSM", "18", 4, 4, 4);
    row("EBM", "19", 4, 4, 4);
    row("LNM", "20", 2, 1, 2);
    row("ANSI, unknown", "34", 0, 0, 0);
    // DEC private modes.
    row("DECCKM", "?1", 2, 1, 2);
    row("DECCOLM, not allowed", "?3", 2, 2, 2);
    row("DECSCLM, jump scrolling only (xterm: 2 1 2)", "?4", 4, 4, 4);
    row("DECSCNM", "?5", 2, 1, 2);
    row("DECOM", "?6", 2, 1, 2);
    row("DECAWM", "?7", 1, 1, 2);
    row("DECARM", "?8", 4, 4, 4);
    row("X10 mouse", "?9", 2, 1, 2);
    row("blinking cursor", "?12", 2, 1, 2);
    row("DECPFF, no printer (xterm: 2 1 2)", "?18", 4, 4, 4);
    row("DECPEX, no printer (xterm: 2 1 2)", "?19", 4, 4, 4);
    row("DECTCEM", "?25", 1, 1, 2);
    row("DECHEBM, no other keyboard (xterm, its font shifting: 1 1 2)", "?35", 4, 4, 4);
    row("80/132 columns allowed", "?40", 2, 1, 2);
    row("DECNRCM, no national sets (xterm: 2 1 2)", "?42", 4, 4, 4);
    row("reverse wraparound", "?45", 2, 1, 2);
    row("logging", "?46", 4, 4, 4);
    row("alternate screen", "?47", 2, 1, 2);
    row("DECNKM", "?66", 2, 1, 2);
    row("DECBKM", "?67", 2, 1, 2);
    row("DECLRMM", "?69", 2, 1, 2);
    row("DECNCSM, unknown as to xterm", "?95", 0, 0, 0);
    row("normal tracking", "?1000", 2, 1, 2);
    row("button-event tracking", "?1002", 2, 1, 2);
    row("any-event tracking", "?1003", 2, 1, 2);
    row("focus events", "?1004", 2, 1, 2);
    row("UTF-8 mouse", "?1005", 2, 1, 2);
    row("SGR mouse", "?1006", 2, 1, 2);
    row("alternate scroll, on at first (xterm: 2 1 2)", "?1007", 1, 1, 2);
    row("urxvt mouse", "?1015", 2, 1, 2);
    row("extended reverse wraparound (xterm 379 lacks it: 0 0 0)", "?1045", 2, 1, 2);
    row("alternate screen, cleared on the way back", "?1047", 2, 1, 2);
    row("cursor saved", "?1048", 1, 1, 1);
    row("alternate screen with the cursor saved", "?1049", 2, 1, 2);
    row("bracketed paste", "?2004", 2, 1, 2);
    row("DEC, unknown", "?9999", 0, 0, 0);
    row("DEC, a mode xterm does not know", "?2026", 0, 0, 0);
}

void tst_TerminalCore::modeReports()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, first);
    QFETCH(int, afterSet);
    QFETCH(int, afterReset);
    const QByteArray query = "\x1b[" + mode + "$p";
    const auto answer = [&mode](int state) {
        return "\x1b[" + mode + ';' + QByteArray::number(state) + "$y";
    };
    for (const bool pieces : {false, true}) {
        Screen screen(4, 10);
        feed(screen, query + "\x1b[" + mode + 'h' + query + "\x1b[" + mode + 'l' + query, pieces);
        QCOMPARE(screen.pendingReplies(), answer(first) + answer(afterSet) + answer(afterReset));
    }
}

// BS and CUB with reverse wraparound on an 80 x 24 screen, the cursor as CPR reports it: as
// xterm 379 answers but where a row's name gives its answer. xterm 379's mode 45 goes on from
// the bottom as 45 with 1045 does here; 1045 alone does nothing.
void tst_TerminalCore::reverseWrap_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("reply");

    const auto row = [](const char *name, const QByteArray &stream, const QByteArray &reply) {
        QTest::newRow(name) << stream + "\x1b[6n" << reply;
    };
    const QByteArray on = "\x1b[?45h";
    const QByteArray extended = "\x1b[?45;1045h";
    const QByteArray fullLine = "\x1b[3;1H" + QByteArray(80, 'A'); // the wrap pending
    // Within the screen.
    row("BS at a line's start goes to the end of the one above", on + "\x1b[3;1H\b", "\x1b[2;80R");
    row("CUB at a line's start", on + "\x1b[3;1H\x1b[D", "\x1b[2;80R");
    row("CUB over a line's start", on + "\x1b[3;2H\x1b[3D", "\x1b[2;79R");
    row("off without autowrap", on + "\x1b[?7l\x1b[3;1H\b", "\x1b[3;1R");
    row("off after 45 is reset", on + "\x1b[?45l\x1b[3;1H\b", "\x1b[3;1R");
    row("1045 alone does nothing", "\x1b[?1045h\x1b[3;1H\b", "\x1b[3;1R");
    // The top-left corner.
    row("BS at the top-left stops there (xterm 379: 24;80)", on + "\x1b[H\b", "\x1b[1;1R");
    row("CUB past the top-left stops there (xterm 379: 24;80)", on + "\x1b[2;3H\x1b[200D",
        "\x1b[1;1R");
    row("BS at the top-left with 1045 goes to the bottom-right", extended + "\x1b[H\b",
        "\x1b[24;80R");
    row("CUB past the top with 1045 goes on from the bottom", extended + "\x1b[3;2H\x1b[200D",
        "\x1b[24;42R");
    row("CUB round the whole screen and on", extended + "\x1b[3;2H\x1b[2000D", "\x1b[2;2R");
    row("CUB by the largest count", extended + "\x1b[3;5H\x1b[65535D", "\x1b[23;70R");
    // The scrolling region bounds it while the cursor is in it.
    row("CUB within the region", on + "\x1b[5;10r\x1b[6;1H\x1b[5D", "\x1b[5;76R");
    row("BS at the region's top stops there (xterm 379: 10;80)", on + "\x1b[5;10r\x1b[5;1H\b",
        "\x1b[5;1R");
    row("BS at the region's top with 1045 goes to its bottom",
        extended + "\x1b[5;10r\x1b[5;1H\b", "\x1b[10;80R");
    row("origin mode with 1045: the region's bottom",
        extended + "\x1b[5;10r\x1b[?6h\x1b[H\b", "\x1b[6;80R");
    row("BS below the region goes into it", on + "\x1b[5;10r\x1b[11;1H\b", "\x1b[10;80R");
    row("CUB below the region", on + "\x1b[5;10r\x1b[12;1H\x1b[5D", "\x1b[11;76R");
    row("CUB above the region with 1045: the whole screen",
        extended + "\x1b[5;10r\x1b[3;1H\x1b[200D", "\x1b[24;41R");
    row("CUB below the region with 1045: the whole screen",
        extended + "\x1b[5;10r\x1b[24;1H\x1b[2000D", "\x1b[23;1R");
    // A pending wrap is taken back first.
    row("BS takes a pending wrap back", on + fullLine + "\b", "\x1b[3;80R");
    row("BS without 45 goes back from the last column", fullLine + "\b", "\x1b[3;79R");
    row("CUB takes a pending wrap back", on + fullLine + "\x1b[D", "\x1b[3;80R");
    row("CUB 2 after a pending wrap", on + fullLine + "\x1b[2D", "\x1b[3;79R");
}

void tst_TerminalCore::reverseWrap()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, reply);
    for (const bool pieces : {false, true}) {
        Screen screen(24, 80);
        feed(screen, stream, pieces);
        QCOMPARE(screen.pendingReplies(), reply);
        checkInvariants(screen);
    }
}

// The title stack, CSI 22 t and CSI 23 t: the title after each write, as xterm 379 gives it
// (its stack has no bound: ours keeps TitleStackDepth).
void tst_TerminalCore::titleStack_data()
{
    QTest::addColumn<QByteArrayList>("writes");
    QTest::addColumn<QStringList>("titles");

    const auto set = [](const QByteArray &title) { return "\x1b]2;" + title + '\x07'; };
    const auto row = [](const char *name, const QByteArrayList &writes, const QStringList &titles) {
        QTest::newRow(name) << writes << titles;
    };
    row("push and pop", {set("one") + "\x1b[22;0t", set("two"), "\x1b[23;0t"},
        {"one", "two", "one"});
    row("push and pop the window's title", {set("one") + "\x1b[22;2t", set("two"), "\x1b[23;2t"},
        {"one", "two", "one"});
    row("Ps left out is 0", {set("one") + "\x1b[22t", set("two"), "\x1b[23t"},
        {"one", "two", "one"});
    row("a push of the icon's title keeps the window's too",
        {set("one") + "\x1b[22;1t", set("two"), "\x1b[23;2t"}, {"one", "two", "one"});
    row("a pop of the icon's title drops the window's",
        {set("one") + "\x1b[22;0t", set("two"), "\x1b[23;1t", "\x1b[23;2t"},
        {"one", "two", "two", "two"});
    row("the title from before any was set: none", {"\x1b[22;0t", set("vim"), "\x1b[23;0t"},
        {"", "vim", ""});
    row("a pop with nothing pushed", {set("one"), "\x1b[23;0t"}, {"one", "one"});
    row("nested", {set("a") + "\x1b[22t" + set("b") + "\x1b[22t" + set("c"), "\x1b[23t", "\x1b[23t",
                   "\x1b[23t"},
        {"c", "b", "a", "a"});
    row("kept across a full reset",
        {set("one") + "\x1b[22;0t" + set("two") + "\x1b" "c", "\x1b[23;0t"}, {"two", "one"});
    row("a stack index after Ps", {set("one") + "\x1b[22;0;5t" + set("two"), "\x1b[23;0;7t"},
        {"two", "one"});
    // Past the bound the oldest go: the pops bring back the newest, then nothing.
    for (const int pushes : {TerminalCore::TitleStackDepth, TerminalCore::TitleStackDepth + 2}) {
        QByteArray pushing;
        for (int i = 1; i <= pushes; ++i)
            pushing += set("t" + QByteArray::number(i)) + "\x1b[22;0t";
        QByteArrayList writes{pushing + set("top")};
        QStringList titles{"top"};
        const int oldestKept = pushes - TerminalCore::TitleStackDepth + 1;
        for (int i = pushes; i >= 0; --i) {
            writes << "\x1b[23;0t";
            titles << QStringLiteral("t%1").arg(std::max(i, oldestKept));
        }
        QTest::newRow(qPrintable(QStringLiteral("%1 pushes, %2 pops").arg(pushes).arg(pushes + 1)))
            << writes << titles;
    }
}

void tst_TerminalCore::titleStack()
{
    QFETCH(QByteArrayList, writes);
    QFETCH(QStringList, titles);
    for (const bool pieces : {false, true}) {
        Screen screen(4, 10);
        QStringList seen;
        for (const QByteArray &bytes : writes) {
            feed(screen, bytes, pieces);
            seen << screen.title();
        }
        QCOMPARE(seen, titles);
        QVERIFY(screen.pendingReplies().isEmpty());
    }
}

void tst_TerminalCore::scrollback()
{
    Screen screen(3, 10);
    screen.write(QByteArray("1\r\n2\r\n3\r\n4\r\n5"));
    QCOMPARE(screen.scrollbackLines(), 2);
    // Erasing the screen keeps the scrollback; E3 clears it.
    screen.write(QByteArray("\x1b[2J"));
    QCOMPARE(screen.scrollbackLines(), 2);
    QCOMPARE(screen.text(-1, 0, 10), QStringLiteral("2"));
    screen.write(QByteArray("\x1b[3J"));
    QCOMPARE(screen.scrollbackLines(), 0);
    // Lines scrolled off a region at the top go to the scrollback, off one lower do not; nor
    // do lines deleted.
    screen.write(QByteArray("\x1b[H\x1b[2Ja\r\nb\r\nc\x1b[1;2r\x1b[2;1H\n"));
    QCOMPARE(screen.scrollbackLines(), 1);
    QCOMPARE(screen.text(-1, 0, 10), QStringLiteral("a"));
    screen.write(QByteArray("\x1b[r\x1b[2;3r\x1b[3;1H\n\x1b[r\x1b[H\x1b[M"));
    QCOMPARE(screen.scrollbackLines(), 1);
    // Nor lines scrolled within the left and right margins, but for margins of the whole width.
    screen.write(QByteArray("\x1b[?69h\x1b[2;9s\x1b[3;5H\n\x1b[S"));
    QCOMPARE(screen.scrollbackLines(), 1);
    screen.write(QByteArray("\x1b[s\x1b[3;5Hxy\n"));
    QCOMPARE(screen.scrollbackLines(), 2);
    screen.write(QByteArray("\x1b[?69l"));
    // The alternate screen keeps none.
    screen.write(QByteArray("\x1b[?1049h1\r\n2\r\n3\r\n4\r\n5\x1b[?1049l"));
    QCOMPARE(screen.scrollbackLines(), 2);
}

void tst_TerminalCore::titleAndClipboard()
{
    Screen screen(4, 10);
    QSignalSpy titles(&screen, &Screen::titleChanged);
    QSignalSpy clipboard(&screen, &Screen::clipboardSet);
    screen.write(QByteArray("\x1b]1;icon\x07"));
    QCOMPARE(titles.count(), 0);
    screen.write(QByteArray("\x1b]0;one\x07\x1b]2;tw\x01o\x1b\\"));
    QCOMPARE(screen.title(), QStringLiteral("two"));
    screen.write(QByteArray("\x1b]52;c;aGVsbG8=\x07"));
    QCOMPARE(clipboard.count(), 1);
    QCOMPARE(clipboard.at(0).at(0).toString(), QStringLiteral("hello"));
    screen.write(QByteArray("\x1b]52;c;?\x07"));
    QCOMPARE(clipboard.count(), 1);
    QVERIFY(screen.pendingReplies().isEmpty());
}

// OSC 52 ; Pc ; Pd: each write goes to the selections Pc names, as xterm maps them by
// default; what cannot be written changes nothing. Each signal as "c:text", "p:text" or
// "cp:text".
void tst_TerminalCore::clipboardWrites_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("signalled");
    const auto write = [](const QByteArray &names, const QByteArray &data) {
        return "\x1b]52;" + names + ';' + data + '\x07';
    };
    const QByteArray hello = QByteArray("hello").toBase64();
    const QString toHello = QStringLiteral(":hello");

    // Pc
    QTest::newRow("c: the clipboard") << write("c", hello) << QStringList{"c" + toHello};
    QTest::newRow("p: the primary selection") << write("p", hello) << QStringList{"p" + toHello};
    QTest::newRow("cp: both, one write") << write("cp", hello) << QStringList{"cp" + toHello};
    QTest::newRow("pc: both, one write") << write("pc", hello) << QStringList{"cp" + toHello};
    QTest::newRow("empty: xterm's s0, the primary selection")
        << write("", hello) << QStringList{"p" + toHello};
    QTest::newRow("s: the primary selection, xterm's default")
        << write("s", hello) << QStringList{"p" + toHello};
    QTest::newRow("0-7: cut buffers, none here") << write("01234567", hello) << QStringList();
    QTest::newRow("q: the secondary selection, none here") << write("q", hello) << QStringList();
    QTest::newRow("s0c: the primary selection and the clipboard")
        << write("s0c", hello) << QStringList{"cp" + toHello};
    QTest::newRow("unknown letters are skipped") << write("xcZ", hello) << QStringList{"c" + toHello};
    QTest::newRow("unknown letters alone: nothing") << write("xyz", hello) << QStringList();
    QTest::newRow("no data at all: nothing") << QByteArray("\x1b]52;c\x07") << QStringList();

    // Pd
    QTest::newRow("without padding") << write("c", "aGVsbG8") << QStringList{"c" + toHello};
    QTest::newRow("UTF-8 text")
        << write("c", QByteArray("caf\xc3\xa9 \xe2\x9c\x93").toBase64())
        << QStringList{QStringLiteral("c:caf\u00e9 \u2713")};
    QTest::newRow("empty data clears, as xterm") << write("c", "") << QStringList{"c:"};
    QTest::newRow("bad base64: nothing") << write("c", "aGV$bG8=") << QStringList();
    QTest::newRow("too much padding: nothing") << write("c", "aGVsbG8==") << QStringList();
    QTest::newRow("a lone base64 character: nothing") << write("c", "a") << QStringList();
    QTest::newRow("bad base64 after a write keeps that write")
        << write("c", hello) + write("c", "!!!!") << QStringList{"c" + toHello};
    QTest::newRow("a read (?): nothing, and no answer") << write("c", "?") << QStringList();
    QTest::newRow("a read of both after a write: nothing more")
        << write("p", hello) + write("cp", "?") << QStringList{"p" + toHello};
    QTest::newRow("the clipboard and the primary selection apart")
        << write("c", QByteArray("one").toBase64()) + write("p", QByteArray("two").toBase64())
        << QStringList{QStringLiteral("c:one"), QStringLiteral("p:two")};
}

void tst_TerminalCore::clipboardWrites()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, signalled);
    for (const bool pieces : {false, true}) {
        Screen screen(4, 10);
        QStringList seen;
        connect(&screen, &Screen::clipboardSet, this, [&seen](const QString &text, int targets) {
            const QString names = QLatin1String(targets & Screen::Clipboard ? "c" : "")
                                  + QLatin1String(targets & Screen::PrimarySelection ? "p" : "");
            seen << names + ':' + text;
        });
        feed(screen, stream + "x", pieces);
        QCOMPARE(seen, signalled);
        QVERIFY(screen.pendingReplies().isEmpty());
        QCOMPARE(screen.text(0, 0, 10), QStringLiteral("x"));
    }
}

// A window whose program filled its table of marks leaves the marks of every other window as
// they are, and its table stays within its bounds.
void tst_TerminalCore::marksOfOneCore()
{
    Screen flooded(24, 80);
    // Every line goes on to the scrollback, so every cell keeps its marks.
    flooded.write(markedLines(80, "\r\n"));
    QCOMPARE(flooded.grid().marks().size(), TerminalMarks::Capacity);
    const QString first = flooded.text(-flooded.scrollbackLines(), 0, 80);
    QCOMPARE(first.left(4), QString::fromUtf8(markedCell(0)));

    Screen other(4, 10);
    const QString marked = QString::fromUtf8("o\xcc\x82\xcc\x81!");
    other.write(marked.toUtf8());
    QCOMPARE(other.text(0, 0, 10), marked);
    QCOMPARE(other.grid().marks().size(), 1);
    QCOMPARE(flooded.text(-flooded.scrollbackLines(), 0, 80), first);
}

// A long-running program that writes ever new marks and then erases them: the table forgets
// what no cell holds any more, keeps what the screens and the scrollback still hold, and takes
// new marks.
void tst_TerminalCore::marksReclaimed_data()
{
    QTest::addColumn<QByteArray>("keep"); // after the kept cell, to row 1 of the screen flooded
    QTest::addColumn<QByteArray>("forget"); // after each line of row 1, from its end
    QTest::addColumn<QByteArray>("finish");
    QTest::addColumn<int>("keptLine"); // where the kept cell is after finish

    const QByteArray erase = "\x1b[2K\x1b[2H";
    QTest::newRow("on the screen, the line erased") << QByteArray("\x1b[2H") << erase
                                                    << QByteArray() << 0;
    QTest::newRow("on the screen, the screen below and the scrollback cleared")
        << QByteArray("\x1b[2H") << QByteArray("\x1b[2H\x1b[J\x1b[3J") << QByteArray() << 0;
    QTest::newRow("on the screen, the line written over")
        << QByteArray("\x1b[2H") << QByteArray("\x1b[2H" + QByteArray(80, 'x') + "\x1b[2H")
        << QByteArray() << 0;
    QTest::newRow("in the scrollback, the line erased")
        << QByteArray("\r\n\r\n\r\n\r\n\x1b[2H") << erase << QByteArray() << -1;
    QTest::newRow("on the primary screen, the alternate one's line erased")
        << QByteArray("\x1b[?1049h\x1b[2H") << erase << QByteArray("\x1b[?1049l") << 0;
}

void tst_TerminalCore::marksReclaimed()
{
    QFETCH(QByteArray, keep);
    QFETCH(QByteArray, forget);
    QFETCH(QByteArray, finish);
    QFETCH(int, keptLine);
    Screen screen(4, 80);
    const QString kept = QString::fromUtf8("k\xcc\x82\xcc\x81");
    screen.write(kept.toUtf8() + keep);
    screen.write(markedLines(80, forget) + finish);
    QVERIFY(screen.grid().marks().size() <= TerminalMarks::Capacity);
    QCOMPARE(screen.text(keptLine, 0, 80), kept);
    const QString fresh = QString::fromUtf8("e\xe2\x83\x90\xe2\x83\x91"); // U+20D0, U+20D1
    screen.write("\x1b[3H" + fresh.toUtf8());
    QCOMPARE(screen.text(2, 0, 80), fresh);
}

QTEST_GUILESS_MAIN(tst_TerminalCore)
#include "tst_terminalcore.moc"
