#include "window/terminalview.h"

#include "monospacefamilies.h"
#include "window/terminalinput.h"
#include "terminal/terminalscreen.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QHash>
#include <QPaintEvent>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The family of the test's row, at the size of the system's fixed font.
QFont testFont;

// Where one character's ink went: its own cells, the one before and the four after.
struct CharacterInk
{
    int width = 0; // in cells
    QImage image;
    QVector<QPoint> own;
    QVector<QPoint> before;
    QVector<QPoint> after;
};

// A view of its own screen, with nothing between them but the view's input.
struct ViewFixture
{
    ViewFixture() { view.setFont(testFont); }

    // At the size every test paints at; false when the window never appears.
    bool show()
    {
        view.resize(400, 300);
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }

    // The first count cells of the first line, in device pixels, after the screen was cleared
    // and given output, with the cursor hidden.
    QImage paintedCells(const QByteArray &output, int count);
    // One character written at the fifth cell of the second line, with the cursor hidden.
    CharacterInk inkOf(const QByteArray &character);

    TerminalScreen screen{4, 20};
    TerminalInput input{&screen};
    TerminalView view{&screen, &input};
};

int distance(QRgb a, QRgb b)
{
    return qMax(qMax(std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b))),
                std::abs(qBlue(a) - qBlue(b)));
}

// Ink fainter than this against the page does not count.
constexpr int Faint = 24;

// A scaled screen's device pixel ratio: the edges between lines fall inside device pixels, and
// glyphs that end on the font's descent reach past them.
constexpr qreal Scale = 1.5;

QImage shot(TerminalView &view)
{
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether the window shows what a whole paint of a view without a frame shows, but for the
// edges of glyphs, which the window's backing store smooths a little differently. The offscreen
// platform hands out the store's device pixels cut to the window's logical size: the screen's
// lines lie within that corner, from where the viewport is in the window.
bool sameAsWholePaint(TerminalView &view)
{
    QWidget *top = view.window();
    const QImage shown =
        top->windowHandle()->screen()->grabWindow(top->winId()).toImage().convertToFormat(
            QImage::Format_RGB32);
    const QImage whole = shot(view);
    const QPoint at = view.viewport()->mapTo(top, QPoint()) * Scale;
    if (shown.isNull() || shown.width() > at.x() + whole.width()
        || shown.height() > at.y() + whole.height())
        return false;
    for (int y = at.y(); y < shown.height(); ++y) {
        for (int x = at.x(); x < shown.width(); ++x) {
            if (distance(shown.pixel(x, y), whole.pixel(x - at.x(), y - at.y())) > Faint)
                return false;
        }
    }
    return true;
}

// The device pixels wholly inside a box in the view's coordinates.
QRect devicePixels(const QRect &box)
{
    return QRect(QPoint(int(std::ceil(box.left() * Scale)), int(std::ceil(box.top() * Scale))),
                 QPoint(int(std::floor((box.right() + 1) * Scale)) - 1,
                        int(std::floor((box.bottom() + 1) * Scale)) - 1));
}

// The pixels of a box inked over the page.
QVector<QPoint> inkIn(const QImage &image, const QRect &viewBox, QRgb page)
{
    const QRect box = devicePixels(viewBox);
    QVector<QPoint> inked;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (distance(image.pixel(x, y), page) > Faint)
                inked.append(QPoint(x, y));
        }
    }
    return inked;
}

CharacterInk ViewFixture::inkOf(const QByteArray &character)
{
    screen.write("\x1b[?25l\x1b[2;5H" + character);
    CharacterInk ink;
    ink.width = screen.cursor().x() - 4;
    ink.image = shot(view);
    const QRgb page = screen.defaultBackground();
    const auto cells = [&](int from, int to) {
        return view.cellRect(QPoint(from, 1)).united(view.cellRect(QPoint(to, 1)));
    };
    ink.own = inkIn(ink.image, cells(4, 3 + qMax(1, ink.width)), page);
    ink.before = inkIn(ink.image, cells(3, 3), page);
    ink.after = inkIn(ink.image, cells(4 + qMax(1, ink.width), 7 + qMax(1, ink.width)), page);
    return ink;
}

QString where(const char *what, const QVector<QPoint> &inked)
{
    return QStringLiteral("%1, at (%2, %3)")
        .arg(QLatin1String(what))
        .arg(inked.value(0).x())
        .arg(inked.value(0).y());
}

QImage ViewFixture::paintedCells(const QByteArray &output, int count)
{
    const QRect cells =
        devicePixels(view.cellRect(QPoint(0, 0)).united(view.cellRect({count - 1, 0})));
    screen.write("\x1b[?25l\x1b[H\x1b[2J" + output);
    return shot(view).copy(cells);
}

} // namespace

// What the view paints, grabbed from the offscreen platform.
class tst_TerminalView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void neighbourFills_data();
    void neighbourFills();
    void inkOverNeighbourFill_data();
    void inkOverNeighbourFill();
    void decorationsWithoutInk_data();
    void decorationsWithoutInk();
    void underlineShapes_data();
    void underlineShapes();
    void marksOverTheirBase_data();
    void marksOverTheirBase();
    void wideInTheirCells_data();
    void wideInTheirCells();
    void sequencesAsOneGlyph_data();
    void sequencesAsOneGlyph();
    void shapedAsInAFreshView_data();
    void shapedAsInAFreshView();
    void scrolledBackThroughARewrap();
    void linesJoin_data();
    void linesJoin();
    void boxRunsAsCellByCell_data();
    void boxRunsAsCellByCell();
    void blinkingText();
    void columnSwitch_data();
    void columnSwitch();
    void shownAfterOutput_data();
    void shownAfterOutput();
    void selectionShownByItsPress_data();
    void selectionShownByItsPress();
};

void tst_TerminalView::initTestCase_data()
{
    // Every test paints in each family.
    QTest::addColumn<QString>("family");
    for (const char *family : HostTest::MonospaceFamilies)
        QTest::newRow(family) << QString::fromLatin1(family);
}

void tst_TerminalView::init()
{
    QFETCH_GLOBAL(QString, family);
    QString missing;
    testFont = HostTest::monospaceFont(family, &missing);
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
}

void tst_TerminalView::neighbourFills_data()
{
    QTest::addColumn<QByteArray>("output"); // spaces only: no ink over the fills
    // A letter a cell: cells of one letter share a colour, cells of two letters differ, and
    // '-' is the page's own.
    QTest::addColumn<QString>("fills");

    QTest::newRow("runs of two colours")
        << QByteArray("\x1b[41m  \x1b[42m   \x1b[41m \x1b[m") << QStringLiteral("aabbba");
    QTest::newRow("a cell of the page's colour between two of one colour")
        << QByteArray("\x1b[44m \x1b[m \x1b[44m  \x1b[m") << QStringLiteral("a-aa");
    QTest::newRow("colours a cell each")
        << QByteArray("\x1b[41m \x1b[42m \x1b[43m \x1b[44m \x1b[m") << QStringLiteral("abcd");
    QTest::newRow("a wide character's fill within a run")
        << QByteArray("\x1b[45m \xe3\x80\x80 \x1b[46m \x1b[m") << QStringLiteral("aaaab");
    QTest::newRow("reverse video beside its own colour")
        << QByteArray("\x1b[7m  \x1b[27;43m  \x1b[m") << QStringLiteral("aabb");
}

// Neighbouring cells that share a background are filled together; each cell still shows its
// own colour, and none spills past the run.
void tst_TerminalView::neighbourFills()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, fills);

    ViewFixture fixture;
    QVERIFY(fixture.show());
    fixture.screen.write("\x1b[?25l\x1b[H\x1b[2J" + output);
    const QImage image = shot(fixture.view);
    const QRgb page = fixture.screen.defaultBackground();
    QHash<QChar, QRgb> colours;
    for (int column = 0; column <= fills.size(); ++column) {
        const QChar expected = column < fills.size() ? fills.at(column) : QLatin1Char('-');
        const QRect cell = devicePixels(fixture.view.cellRect(QPoint(column, 0)));
        const QRgb shown = image.pixel(cell.center());
        const QString at = QStringLiteral("cell %1").arg(column);
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x)
                QVERIFY2(distance(image.pixel(x, y), shown) <= Faint,
                         qPrintable(at + QStringLiteral(" is not one colour at (%1, %2)").arg(x).arg(y)));
        }
        if (expected == QLatin1Char('-')) {
            QVERIFY2(distance(shown, page) <= Faint, qPrintable(at + " is not the page's"));
            continue;
        }
        QVERIFY2(distance(shown, page) > Faint, qPrintable(at + " is not filled"));
        for (auto other = colours.cbegin(); other != colours.cend(); ++other) {
            const bool same = distance(other.value(), shown) <= Faint;
            QVERIFY2(same == (other.key() == expected),
                     qPrintable(at + (same ? " has another run's colour" : " differs from its run")));
        }
        colours.insert(expected, shown);
    }
}

void tst_TerminalView::inkOverNeighbourFill_data()
{
    QTest::addColumn<QByteArray>("ink"); // puts a glyph on a line
    QTest::addColumn<QByteArray>("fill"); // after the glyph: colours the neighbour line
    QTest::addColumn<bool>("selectNeighbour");
    QTest::addColumn<int>("neighbour");

    // The underscore ends on the font's descent.
    QTest::newRow("underscore over a coloured line below")
        << QByteArray("second_line") << QByteArray("\r\n\x1b[44m\x1b[K\x1b[m")
        << false << 1;
    QTest::newRow("red underscore over a selected line below")
        << QByteArray("second\x1b[31m_\x1b[mline") << QByteArray() << true << 1;
    // Accents stacked above the font's ascent: ink reaching up stays too.
    QTest::newRow("stacked accents over a selected line above")
        << QByteArray("\r\n\x1b[31mE\xcc\x82\xcc\x81\xcc\x82\x1b[m") << QByteArray() << true
        << 0;
}

// A glyph's ink that leaves its cell stays over the fill of the line it reaches into, the
// selection's or a colour's.
void tst_TerminalView::inkOverNeighbourFill()
{
    QFETCH(QByteArray, ink);
    QFETCH(QByteArray, fill);
    QFETCH(bool, selectNeighbour);
    QFETCH(int, neighbour);

    ViewFixture fixture;
    QVERIFY(fixture.show());
    TerminalView &view = fixture.view;
    TerminalScreen &screen = fixture.screen;
    const QByteArray clear("\x1b[?25l\x1b[H\x1b[2J");
    const QRgb page = screen.defaultBackground();

    // The first size from the usual one on at which the glyph inks the neighbour line.
    QFont font = view.font();
    QImage reference;
    QVector<QPoint> inked;
    int pixels = QFontInfo(font).pixelSize() - 1;
    while (inked.isEmpty() && ++pixels <= 48) {
        font.setPixelSize(pixels);
        view.setFont(font);
        screen.write(clear + ink);
        reference = shot(view);
        const QRect line = view.cellRect(QPoint(0, neighbour))
                               .united(view.cellRect(QPoint(screen.columns() - 1, neighbour)));
        inked = inkIn(reference, line, page);
    }
    if (inked.isEmpty())
        QSKIP("the font keeps this glyph inside its line at every size");

    screen.write(clear + ink + fill);
    if (selectNeighbour) {
        const qint64 line = screen.linesScrolledOff() + neighbour;
        screen.setSelection(TerminalSelection(TerminalSelection::Mode::Stream, {line, 0},
                                              {line, screen.columns()}));
    }
    const QImage filled = shot(view);
    const QRect lastCell = view.cellRect(QPoint(screen.columns() - 1, neighbour));
    const QRgb fillColour = filled.pixel(devicePixels(lastCell).center());
    QVERIFY2(distance(fillColour, page) > Faint, "the neighbour line is not filled");
    // Over the fill the ink stands out at least half as much as it did over the page.
    for (const QPoint &at : inked) {
        const int overPage = distance(reference.pixel(at), page);
        QVERIFY2(2 * distance(filled.pixel(at), fillColour) >= overPage,
                 qPrintable(QStringLiteral("ink at (%1, %2) lost under the fill, %3 px font")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(pixels)));
    }
}

void tst_TerminalView::decorationsWithoutInk_data()
{
    QTest::addColumn<QByteArray>("shown"); // three cells at the start of the first line
    QTest::addColumn<QByteArray>("likewise"); // painted the same, pixel for pixel
    QTest::addColumn<QByteArray>("unlike"); // painted differently; empty for no such check

    const QByteArray blanks("   ");
    const QByteArray underlined("\x1b[4m   \x1b[m");
    QTest::newRow("underlined spaces") << underlined << QByteArray() << blanks;
    QTest::newRow("struck-through spaces")
        << QByteArray("\x1b[9m   \x1b[m") << QByteArray() << blanks;
    QTest::newRow("inverse spaces") << QByteArray("\x1b[7m   \x1b[m") << QByteArray() << blanks;
    QTest::newRow("concealed underlined text: only the underline")
        << QByteArray("\x1b[4;8mxyz\x1b[m") << underlined << QByteArray();
    QTest::newRow("concealed text: nothing") << QByteArray("\x1b[8mxyz\x1b[m") << blanks
                                             << QByteArray();
    // An erase or a tab writes no character, and an underline is not a colour.
    QTest::newRow("erased with an underline pen: nothing")
        << QByteArray("\x1b[4m\x1b[3X\x1b[m") << blanks << QByteArray();
    QTest::newRow("tabbed over with an underline pen: nothing")
        << QByteArray("\x1b[4m\t\x1b[m") << blanks << QByteArray();
}

// Underline and strike are drawn across cells with no ink of their own, as xterm draws them.
void tst_TerminalView::decorationsWithoutInk()
{
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, likewise);
    QFETCH(QByteArray, unlike);

    ViewFixture fixture;
    QVERIFY(fixture.show());
    const auto paint = [&](const QByteArray &bytes) { return fixture.paintedCells(bytes, 3); };
    const QImage painted = paint(shown);
    if (!likewise.isEmpty())
        QVERIFY2(painted == paint(likewise), "painted unlike what it should look like");
    if (!unlike.isEmpty())
        QVERIFY2(painted != paint(unlike), "painted like plain blanks");
}

// The ink of a strip of underlined blanks, row by row and column by column.
struct UnderlineInk
{
    explicit UnderlineInk(const QImage &strip, QRgb page)
    {
        rows = QVector<int>(strip.height());
        columns = QVector<int>(strip.width());
        for (int y = 0; y < strip.height(); ++y) {
            for (int x = 0; x < strip.width(); ++x) {
                if (distance(strip.pixel(x, y), page) > Faint) {
                    ++rows[y];
                    ++columns[x];
                }
            }
        }
    }
    // Runs of rows with ink, apart from one another.
    int bands() const
    {
        int count = 0;
        for (int y = 0; y < rows.size(); ++y)
            count += rows[y] > 0 && (y == 0 || rows[y - 1] == 0);
        return count;
    }
    int inkedRows() const { return int(rows.size() - rows.count(0)); }
    // The rows where the ink starts, column by column: one for a straight line, more for a wave.
    int tops(const QImage &strip, QRgb page) const
    {
        QSet<int> starts;
        for (int x = 0; x < strip.width(); ++x) {
            for (int y = 0; y < strip.height(); ++y) {
                if (distance(strip.pixel(x, y), page) > Faint) {
                    starts.insert(y);
                    break;
                }
            }
        }
        return int(starts.size());
    }
    // Columns without ink, but for the strip's first and last, which the scale cuts through.
    int bareColumns() const
    {
        return int(std::count(columns.cbegin() + 1, columns.cend() - 1, 0));
    }
    int longestRun() const
    {
        int longest = 0;
        for (int x = 0, run = 0; x < columns.size(); ++x) {
            run = columns[x] > 0 ? run + 1 : 0;
            longest = qMax(longest, run);
        }
        return longest;
    }

    QVector<int> rows;
    QVector<int> columns;
};

void tst_TerminalView::underlineShapes_data()
{
    QTest::addColumn<QByteArray>("sgr");
    QTest::addColumn<int>("bands");
    QTest::addColumn<bool>("wave"); // the ink starts on different rows
    QTest::addColumn<bool>("gaps"); // columns without ink
    QTest::addColumn<int>("minimumRows");
    QTest::addColumn<int>("maximumRun"); // longest run of inked columns, device pixels; 0: any

    QTest::newRow("single") << QByteArray("4") << 1 << false << false << 1 << 0;
    QTest::newRow("single, by its sub-parameter") << QByteArray("4:1") << 1 << false << false << 1
                                                  << 0;
    QTest::newRow("double") << QByteArray("4:2") << 2 << false << false << 2 << 0;
    QTest::newRow("double, SGR 21") << QByteArray("21") << 2 << false << false << 2 << 0;
    QTest::newRow("curly") << QByteArray("4:3") << 1 << true << false << 3 << 0;
    QTest::newRow("dotted") << QByteArray("4:4") << 1 << false << true << 1 << 3;
    QTest::newRow("dashed") << QByteArray("4:5") << 1 << false << true << 1 << 0;
}

// Each underline a program may choose (SGR 4:1 to 4:5) has a shape of its own, drawn without
// breaks from one cell to the next where the shape has none.
void tst_TerminalView::underlineShapes()
{
    QFETCH(QByteArray, sgr);
    QFETCH(int, bands);
    QFETCH(bool, wave);
    QFETCH(bool, gaps);
    QFETCH(int, minimumRows);
    QFETCH(int, maximumRun);

    ViewFixture fixture;
    QVERIFY(fixture.show());
    const QImage strip = fixture.paintedCells("\x1b[" + sgr + "m        \x1b[m", 8);
    const UnderlineInk ink(strip, strip.pixel(0, 0));
    QCOMPARE(ink.bands(), bands);
    QCOMPARE(ink.tops(strip, strip.pixel(0, 0)) > 1, wave);
    QCOMPARE(ink.bareColumns() > 0, gaps);
    QVERIFY2(ink.inkedRows() >= minimumRows, qPrintable(QString::number(ink.inkedRows())));
    if (maximumRun > 0)
        QVERIFY2(ink.longestRun() <= maximumRun, qPrintable(QString::number(ink.longestRun())));
    else if (gaps)
        QVERIFY2(ink.longestRun() >= 5, qPrintable(QString::number(ink.longestRun())));
}

void tst_TerminalView::marksOverTheirBase_data()
{
    QTest::addColumn<QByteArray>("combined");

    QTest::newRow("e, acute") << QByteArray("e\xcc\x81");
    QTest::newRow("o, circumflex, acute") << QByteArray("o\xcc\x82\xcc\x81");
    QTest::newRow("a, circumflex, grave, acute") << QByteArray("a\xcc\x82\xcc\x80\xcc\x81");
    QTest::newRow("space, two acutes") << QByteArray(" \xcc\x81\xcc\x81");
    QTest::newRow("wide, two marks") << QByteArray("\xe5\xad\x97\xcc\x81\xcc\x82");
}

// Every mark of a cell is drawn over the cell, however many there are and whether or not the
// font positions marks itself or has them at all.
void tst_TerminalView::marksOverTheirBase()
{
    QFETCH(QByteArray, combined);

    ViewFixture fixture;
    QVERIFY(fixture.show());
    const CharacterInk ink = fixture.inkOf(combined);
    QVERIFY2(ink.width == 1 || ink.width == 2, "not one character");
    QVERIFY2(!ink.own.isEmpty(), "nothing drawn in the cell");
    QVERIFY2(ink.before.isEmpty(), qPrintable(where("ink in the cell before it", ink.before)));
    QVERIFY2(ink.after.isEmpty(), qPrintable(where("ink in the cells after it", ink.after)));
}

void tst_TerminalView::wideInTheirCells_data()
{
    QTest::addColumn<QByteArray>("wide");
    QTest::addColumn<bool>("coloured"); // from a colour font

    // None of the monospace families has these: each comes from a fallback font.
    QTest::newRow("CJK ideograph") << QByteArray("\xe5\xad\x97") << false;
    QTest::newRow("CJK punctuation") << QByteArray("\xe3\x80\x82") << false;
    QTest::newRow("colour emoji") << QByteArray("\xf0\x9f\xa6\x8a") << true;
    QTest::newRow("wide colour symbol") << QByteArray("\xe2\x9c\x85") << true;
    QTest::newRow("emoji of a text font") << QByteArray("\xf0\x9f\x98\x80") << false;
    // Sequences that take one cell pair; skin colours are too pale for the test of colour.
    QTest::newRow("flag") << QString::fromUcs4(U"\U0001F1E9\U0001F1EA").toUtf8() << true;
    QTest::newRow("skin tone") << QString::fromUcs4(U"\U0001F44D\U0001F3FD").toUtf8() << false;
    QTest::newRow("ZWJ family")
        << QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467").toUtf8() << false;
}

// A wide character from a fallback font, CJK or emoji, is drawn in its two cells and leaves its
// neighbours alone.
void tst_TerminalView::wideInTheirCells()
{
    QFETCH(QByteArray, wide);
    QFETCH(bool, coloured);
    const QString emoji = QStringLiteral("Noto Color Emoji");
    if (coloured && QFontInfo(QFont(emoji)).family() != emoji)
        QSKIP("Noto Color Emoji is not installed");

    ViewFixture fixture;
    QVERIFY(fixture.show());
    const CharacterInk ink = fixture.inkOf(wide);
    QCOMPARE(ink.width, 2);
    QVERIFY2(ink.own.size() > 8, "hardly anything drawn in its cells");
    QVERIFY2(ink.before.isEmpty(), qPrintable(where("ink in the cell before it", ink.before)));
    QVERIFY2(ink.after.isEmpty(), qPrintable(where("ink in the cells after it", ink.after)));
    if (coloured) {
        const bool colour = std::any_of(ink.own.cbegin(), ink.own.cend(), [&](const QPoint &at) {
            const QRgb pixel = ink.image.pixel(at);
            return qMax(qMax(qRed(pixel), qGreen(pixel)), qBlue(pixel))
                       - qMin(qMin(qRed(pixel), qGreen(pixel)), qBlue(pixel))
                   > 96;
        });
        QVERIFY2(colour, "drawn without its colours: no colour font took it");
    }
}

void tst_TerminalView::sequencesAsOneGlyph_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("first");

    QTest::newRow("flag") << QString::fromUcs4(U"\U0001F1E9\U0001F1EA")
                          << QString::fromUcs4(U"\U0001F1E9");
    QTest::newRow("skin tone") << QString::fromUcs4(U"\U0001F44D\U0001F3FD")
                               << QString::fromUcs4(U"\U0001F44D");
    QTest::newRow("ZWJ family")
        << QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467")
        << QString::fromUcs4(U"\U0001F468");
}

// An emoji sequence in its cell pair is drawn as the colour font's glyph for the whole of it,
// not as its first code point alone.
void tst_TerminalView::sequencesAsOneGlyph()
{
    QFETCH(QString, sequence);
    QFETCH(QString, first);
    const QString emoji = QStringLiteral("Noto Color Emoji");
    if (QFontInfo(QFont(emoji)).family() != emoji)
        QSKIP("Noto Color Emoji is not installed");

    ViewFixture fixture;
    QVERIFY(fixture.show());
    const QImage alone = fixture.paintedCells(first.toUtf8(), 2);
    const QImage whole = fixture.paintedCells(sequence.toUtf8(), 2);
    QVERIFY2(whole != alone, "drawn as its first code point");
}

void tst_TerminalView::shapedAsInAFreshView_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<int>("larger"); // points added to the font between them

    QTest::newRow("marks, then bold")
        << QByteArray("e\xcc\x81") << QByteArray("\x1b[1me\xcc\x81") << 0;
    QTest::newRow("marks, then italic")
        << QByteArray("e\xcc\x81") << QByteArray("\x1b[3me\xcc\x81") << 0;
    QTest::newRow("wide, then bold")
        << QByteArray("\xe5\xad\x97") << QByteArray("\x1b[1m\xe5\xad\x97") << 0;
    QTest::newRow("marks, then a larger font")
        << QByteArray("e\xcc\x81") << QByteArray("e\xcc\x81") << 4;
    QTest::newRow("wide, then a larger font")
        << QByteArray("\xe5\xad\x97") << QByteArray("\xe5\xad\x97") << 4;
}

// A cell's text shaped for an earlier paint is drawn as a view that never painted it draws it:
// in the font and style it has now.
void tst_TerminalView::shapedAsInAFreshView()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, shown);
    QFETCH(int, larger);

    QFont font = testFont;
    font.setPointSizeF(testFont.pointSizeF() + larger);
    ViewFixture painted;
    QVERIFY(painted.show());
    const QImage first = painted.paintedCells(before, 2);
    painted.view.setFont(font);
    ViewFixture fresh;
    fresh.view.setFont(font);
    QVERIFY(fresh.show());
    const QImage expected = fresh.paintedCells(shown, 2);
    QVERIFY2(!first.isNull() && !expected.isNull(), "nothing painted");
    QCOMPARE(painted.paintedCells(shown, 2), expected);
}

// A re-wrap to a wider screen leaves fewer rows in the scrollback than the view was scrolled
// back over what came since: the view stays within it, at its top at most.
void tst_TerminalView::scrolledBackThroughARewrap()
{
    ViewFixture fixture;
    QVERIFY(fixture.show());
    // Lines of two rows each, then of one.
    const int columns = fixture.screen.columns();
    for (int i = 0; i < 30; ++i)
        fixture.screen.write(QByteArray::number(i).rightJustified(2 * columns - 2, '-') + "\r\n");
    fixture.view.scrollBy(3);
    QCOMPARE(fixture.view.scrollOffset(), 3);
    fixture.view.resize(2 * fixture.view.width(), fixture.view.height());
    QTRY_VERIFY(fixture.screen.columns() >= 2 * columns - 2);
    QVERIFY2(fixture.view.scrollOffset() >= 0
                 && fixture.view.scrollOffset() <= fixture.screen.scrollbackLines(),
             qPrintable(QString::number(fixture.view.scrollOffset())));
}

void tst_TerminalView::linesJoin_data()
{
    QTest::addColumn<QByteArray>("line"); // one character, drawn in two columns of two lines
    QTest::addColumn<bool>("across"); // joins the next column's
    QTest::addColumn<bool>("down"); // joins the next line's

    QTest::newRow("full block") << QByteArray("\xe2\x96\x88") << true << true;
    QTest::newRow("light cross") << QByteArray("\xe2\x94\xbc") << true << true;
    // Not in Liberation Mono: from a fallback font.
    QTest::newRow("heavy cross") << QByteArray("\xe2\x95\x8b") << true << true;
    QTest::newRow("horizontal line") << QByteArray("\xe2\x94\x80") << true << false;
    QTest::newRow("vertical line") << QByteArray("\xe2\x94\x82") << false << true;
    QTest::newRow("double horizontal line") << QByteArray("\xe2\x95\x90") << true << false;
    QTest::newRow("double vertical line") << QByteArray("\xe2\x95\x91") << false << true;
}

// Box drawing and block elements join their neighbours in the next column and on the next
// line, whether the font's glyphs are narrower than the cell or shorter than the line, or the
// font has none and a fallback font draws them.
void tst_TerminalView::linesJoin()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, across);
    QFETCH(bool, down);

    ViewFixture fixture;
    QVERIFY(fixture.show());
    TerminalView &view = fixture.view;
    fixture.screen.write("\x1b[?25l\x1b[2;2H" + line + line + "\x1b[3;2H" + line + line);
    const QImage image = shot(view);
    const QRgb page = fixture.screen.defaultBackground();
    const auto inked = [&](int x, int y) { return distance(image.pixel(x, y), page) > Faint; };
    const QRect first = devicePixels(view.cellRect(QPoint(1, 1)));
    const QRect next = devicePixels(view.cellRect(QPoint(2, 1)));
    const QRect below = devicePixels(view.cellRect(QPoint(1, 2)));
    // Some row of pixels inked without a break from the middle of one cell to the middle of
    // the next; likewise some column down to the middle of the cell below.
    bool joinedAcross = false;
    for (int y = first.top(); y <= first.bottom() && !joinedAcross; ++y) {
        joinedAcross = true;
        for (int x = first.center().x(); x <= next.center().x() && joinedAcross; ++x)
            joinedAcross = inked(x, y);
    }
    bool joinedDown = false;
    for (int x = first.left(); x <= first.right() && !joinedDown; ++x) {
        joinedDown = true;
        for (int y = first.center().y(); y <= below.center().y() && joinedDown; ++y)
            joinedDown = inked(x, y);
    }
    if (across)
        QVERIFY2(joinedAcross, "a gap between the columns");
    if (down)
        QVERIFY2(joinedDown, "a gap between the lines");
}

void tst_TerminalView::boxRunsAsCellByCell_data()
{
    QTest::addColumn<QByteArrayList>("cells"); // each with the attributes it is drawn in

    const QByteArray line("\xe2\x94\x80");
    QTest::newRow("a line") << QByteArrayList{line, line, line, line, line};
    QTest::newRow("crosses and lines")
        << QByteArrayList{"\xe2\x94\xbc", line, line, "\xe2\x94\xbc", line};
    QTest::newRow("shades and a block")
        << QByteArrayList{"\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93",
                          "\xe2\x96\x88"};
    QTest::newRow("colours within a line")
        << QByteArrayList{"\x1b[31m" + line, "\x1b[32m" + line, "\x1b[31m" + line,
                          "\x1b[38;2;10;200;250m" + line};
    QTest::newRow("lines either side of a space") << QByteArrayList{line, line, " ", line, line};
    // Last: a regular glyph after a bold or italic one of the same face may be drawn a shade
    // off where it is drawn alone, in Qt's own painting, whatever the view does.
    QTest::newRow("bold after lines") << QByteArrayList{line, line, "\x1b[1m" + line};
    QTest::newRow("italic after lines") << QByteArrayList{line, line, "\x1b[3m" + line};
    QTest::newRow("text between lines") << QByteArrayList{line, "x", line, line, "y", line};
    // Not in Liberation Mono: from a fallback font, between the font's own.
    QTest::newRow("heavy cross between lines")
        << QByteArrayList{line, "\xe2\x95\x8b", line, line};
}

// A line of box drawing and blocks is drawn as if each cell were drawn alone, in its own colour
// and font, in its own place: where only one cell's ink reaches, it is as that cell alone draws
// it, and where none does, the page.
void tst_TerminalView::boxRunsAsCellByCell()
{
    QFETCH(QByteArrayList, cells);

    ViewFixture fixture;
    QVERIFY(fixture.show());
    QByteArray line;
    for (const QByteArray &cell : cells)
        line += cell + "\x1b[m";
    const int count = int(cells.size());
    const QImage whole = fixture.paintedCells(line, count);
    QVector<QImage> alone;
    for (int i = 0; i < count; ++i) {
        alone.append(fixture.paintedCells(
            "\x1b[1;" + QByteArray::number(i + 1) + "H" + cells[i], count));
    }
    const QRgb page = fixture.screen.defaultBackground();
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            int inking = -1;
            int inks = 0;
            for (int i = 0; i < count; ++i) {
                if (alone[i].pixel(x, y) != page) {
                    inking = i;
                    ++inks;
                }
            }
            const QRgb expected = inks == 0 ? page : alone[inking].pixel(x, y);
            QVERIFY2(inks > 1 || whole.pixel(x, y) == expected,
                     qPrintable(QStringLiteral("at (%1, %2), of cell %3")
                                    .arg(x)
                                    .arg(y)
                                    .arg(inking)));
        }
    }
}

// Blinking text is hidden and shown again in turn, keeping its fill, as xterm's is; other text
// stays.
void tst_TerminalView::blinkingText()
{
    ViewFixture fixture;
    QVERIFY(fixture.show());
    TerminalView &view = fixture.view;
    TerminalScreen &screen = fixture.screen;
    screen.write("\x1b[?25l\x1b[H\x1b[2Jsteady \x1b[5mblink \x1b[4munder\x1b[m\x1b[5;7mfill\x1b[m");
    const QRgb page = screen.defaultBackground();
    const auto cells = [&](int from, int to) {
        return view.cellRect(QPoint(from, 0)).united(view.cellRect(QPoint(to - 1, 0)));
    };
    const QRect steady = cells(0, 6);
    const QRect blinking = cells(7, 18);
    const QRect filled = cells(18, 22);
    QImage image = shot(view);
    QVERIFY2(!inkIn(image, blinking, page).isEmpty(), "blinking text not shown at first");
    const QRgb fill = image.pixel(devicePixels(filled).topLeft());
    QVERIFY2(distance(fill, page) > Faint, "no fill under the blinking text");
    const auto uniform = [](const QImage &in, const QRect &box, QRgb colour) {
        return inkIn(in, box, colour).isEmpty();
    };
    QVERIFY2(!uniform(image, filled, fill), "no text on the fill");

    QTRY_VERIFY_WITH_TIMEOUT(inkIn(image = shot(view), blinking, page).isEmpty(), 3000);
    QVERIFY2(uniform(image, filled, fill), "the fill or its text gone while hidden");
    QVERIFY2(!inkIn(image, steady, page).isEmpty(), "text that does not blink hidden");
    QTRY_VERIFY_WITH_TIMEOUT(!inkIn(image = shot(view), blinking, page).isEmpty(), 3000);
    QVERIFY2(!uniform(image, filled, fill), "the text on the fill not shown again");
}

void tst_TerminalView::columnSwitch_data()
{
    QTest::addColumn<bool>("inWindow"); // else the view is a window of its own
    QTest::addColumn<bool>("maximized");
    QTest::newRow("a view alone") << false << false;
    QTest::newRow("in a window") << true << false;
    QTest::newRow("in a maximized window: clipped") << true << true;
}

// DECCOLM (mode 40 allowing it): the program is told of 132 columns and of 80 again, and the
// window takes the width that shows them, unless it is maximized: then the grid is clipped
// until the window's next resize.
void tst_TerminalView::columnSwitch()
{
    QFETCH(bool, inWindow);
    QFETCH(bool, maximized);
    QWidget window; // outlives the fixture's view
    ViewFixture fixture;
    TerminalView &view = fixture.view;
    TerminalScreen &screen = fixture.screen;
    view.resize(400, 300);
    if (inWindow) {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&view);
        window.resize(400, 300);
    }
    QWidget *top = view.window();
    if (maximized)
        top->showMaximized();
    else
        top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    QTRY_VERIFY(!maximized || top->isMaximized());
    const QSize before = top->size();
    QSignalSpy told(&view, &TerminalView::gridResized);
    const auto columnsShown = [&view] {
        return (view.viewport()->width() - 2 * TerminalView::Margin) / view.cellSize().width();
    };

    screen.write("\x1b[?40h\x1b[?3h");
    QCOMPARE(screen.columns(), 132);
    QVERIFY(!told.isEmpty());
    QCOMPARE(told.first().at(1).toInt(), 132);
    if (maximized) {
        QCOMPARE(top->size(), before);
        QVERIFY(columnsShown() < 132);
    } else {
        QTRY_COMPARE(columnsShown(), 132);
        QCOMPARE(screen.columns(), 132);
    }
    told.clear();
    screen.write("\x1b[?3l");
    QCOMPARE(screen.columns(), 80);
    QCOMPARE(told.last().at(1).toInt(), 80);
    if (!maximized)
        QTRY_COMPARE(columnsShown(), 80);
    else
        QCOMPARE(top->size(), before);
}

// What else repaints the view after each step is written and before its frame.
enum class Between { Nothing, Selection, Focus, PartOfTheView };

void tst_TerminalView::shownAfterOutput_data()
{
    QTest::addColumn<QByteArrayList>("steps"); // written one by one, each shown before the next
    QTest::addColumn<bool>("inWindow"); // else the view is a window of its own
    QTest::addColumn<int>("between"); // a Between
    const auto addRow = [](const char *name, const QByteArrayList &steps,
                           Between between = Between::Nothing) {
        QTest::newRow(name) << steps << false << int(between);
        QTest::newRow(QByteArray(name).append(", in a window").constData())
            << steps << true << int(between);
    };

    addRow("an echo after a prompt", QByteArrayList{"\x1b[H\x1b[2J$ ", "a", "b", "\b\x1b[K"});
    addRow("the cursor to another line", QByteArrayList{"one\r\ntwo", "\x1b[1;3H", "\x1b[4;20H"});
    addRow("an underscore over the next line's fill",
           QByteArrayList{"\x1b[2;1H\x1b[44m\x1b[K\x1b[m\x1b[1;1H", "under_score"});
    addRow("accents over the line above",
           QByteArrayList{"\x1b[1;1H\x1b[41m\x1b[K\x1b[m\x1b[2;1H", "E\xcc\x82\xcc\x81\xcc\x82"});
    addRow("a palette change recolours lines not written",
           QByteArrayList{"\x1b[31mred\x1b[m\r\nplain", "\x1b]4;1;rgb:00/ff/00\x1b\\"});
    addRow("reverse video", QByteArrayList{"text", "\x1b[?5h", "\x1b[?5l"});
    addRow("a scroll", QByteArrayList{"a\r\nb\r\nc\r\nd", "\r\ne", "\x1bM\x1bM\x1bM\x1bM"});
    addRow("the cursor hidden and shaped",
           QByteArrayList{"x", "\x1b[?25l", "\x1b[?25h\x1b[4 q", "\x1b[6 q"});
    addRow("a letter after an italic one, then over it",
           QByteArrayList{"\x1b[1;8H\x1b[3mW", "\x1b[mf", "\x1b[1;8H_"});
    addRow("a wide character, its right half overwritten",
           QByteArrayList{"\x1b[2;5H\xe4\xb8\xad\xe4\xb8\xad", "\x1b[2;6Hx",
                          "\x1b[2;1H\xe4\xb8\xad"});
    addRow("the last column, then the first",
           QByteArrayList{"abcdefghijklmnopqrst", "\x1b[1;20HX", "\x1b[1;1HY", "\x1b[3;20H"});

    // A paint that falls between a change and its frame, of the whole view or of a part away
    // from the change, leaves nothing the program erased on the window.
    const QByteArrayList erases = {"\x1b[H\x1b[2J$ abc", "\b\x1b[K", "\b\b\x1b[K",
                                   "\r\n\x1b[31mred", "\x1b[2K", "\x1b[1;1H\x1b[2J"};
    addRow("erased, a selection painted before the frame", erases, Between::Selection);
    addRow("erased, the focus lost or taken before the frame", erases, Between::Focus);
    addRow("erased, another part of the view painted before the frame", erases,
           Between::PartOfTheView);
}

// A frame repaints what changed and leaves the rest: the window then shows what a whole paint
// shows.
void tst_TerminalView::shownAfterOutput()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(bool, inWindow);
    QFETCH(int, between);

    QWidget window; // outlives the fixture's view
    ViewFixture fixture;
    TerminalView &view = fixture.view;
    view.setFrameShape(QFrame::NoFrame);
    view.resize(400, 300);
    if (inWindow) {
        // Away from the window's corner, whole device pixels from it.
        window.resize(420, 320);
        view.setParent(&window);
        view.move(10, 10);
    }
    QWidget *top = view.window();
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    if (Between(between) == Between::Focus) {
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top));
    }
    TerminalScreen &screen = fixture.screen;
    for (int i = 0; i < steps.size(); ++i) {
        screen.write(steps.at(i));
        // Lines below the ones the steps write.
        const qint64 line = screen.linesScrolledOff() + 6 + i % 2;
        switch (Between(between)) {
        case Between::Nothing: break;
        case Between::Selection:
            screen.setSelection(TerminalSelection(TerminalSelection::Mode::Stream, {line, 1},
                                                  {line, 4 + i}));
            break;
        case Between::Focus:
            if (view.hasFocus())
                view.clearFocus();
            else
                view.setFocus();
            break;
        case Between::PartOfTheView:
            view.viewport()->update(view.cellRect(QPoint(1, int(line - screen.linesScrolledOff())))
                                        .united(view.cellRect(QPoint(8, 7))));
            break;
        }
        // The toolkit paints what it was asked to now, before any frame's timer is due.
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY2(sameAsWholePaint(view), steps.at(i).constData());
    }
}

// The regions the viewport painted, as its paint events gave them.
struct PaintRecorder : QObject
{
    explicit PaintRecorder(QWidget *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            sincePaint.start();
        }
        return false;
    }
    QRegion painted;
    QElapsedTimer sincePaint;
};

void tst_TerminalView::selectionShownByItsPress_data()
{
    QTest::addColumn<QPoint>("from"); // the cell the selection starts at
    QTest::addColumn<QPoint>("to"); // the cell pressed

    QTest::newRow("within a line") << QPoint(2, 3) << QPoint(9, 3);
    QTest::newRow("over two lines") << QPoint(12, 2) << QPoint(5, 3);
}

// A press that selects shows the selection before its event returns, not on a later turn of
// the event loop, and repaints only the lines whose selection changed, with a line of room
// either side, not the view.
void tst_TerminalView::selectionShownByItsPress()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);

    ViewFixture fixture;
    TerminalView &view = fixture.view;
    TerminalScreen &screen = fixture.screen;
    view.setFrameShape(QFrame::NoFrame);
    QVERIFY(fixture.show());
    QTRY_VERIFY2(screen.rows() > 6, "the grid was not fitted to the view");
    screen.write("\x1b[3Hsome words on the third line\r\nand more on the fourth\r\nthe fifth");
    // The press's selection, as the executor's Select would set it.
    connect(&fixture.input, &TerminalInput::hostClick, &view,
            [&](quint8, quint8, quint8, const TerminalHit &hit) {
                screen.setSelection(TerminalSelection(
                    TerminalSelection::Mode::Stream,
                    {screen.linesScrolledOff() + from.y(), from.x()}, hit.boundary()));
            });
    PaintRecorder recorder(view.viewport());
    QTRY_VERIFY(!view.framePending());
    QCoreApplication::sendPostedEvents();
    // A frame after the last one's interval, which the press's frame then need not wait for.
    QTRY_VERIFY(!recorder.sincePaint.isValid() || recorder.sincePaint.hasExpired(50));
    recorder.painted = QRegion();

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.cellRect(to).center());
    QVERIFY2(!recorder.painted.isEmpty(), "nothing painted before the press returned");
    const int top = view.cellRect(QPoint(0, qMin(from.y(), to.y()) - 1)).top();
    const int bottom = view.cellRect(QPoint(0, qMax(from.y(), to.y()) + 1)).bottom();
    const QRect band(0, top, view.viewport()->width(), bottom - top + 1);
    QVERIFY2(recorder.painted.subtracted(band).isEmpty(),
             qPrintable(QStringLiteral("painted %1 lines down to %2, beyond %3..%4")
                            .arg(recorder.painted.boundingRect().top())
                            .arg(recorder.painted.boundingRect().bottom())
                            .arg(top)
                            .arg(bottom)));
    // The press also gave the view the focus, which the next turn of the event loop shows.
    QTRY_VERIFY(sameAsWholePaint(view));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, view.cellRect(to).center());
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    QApplication application(argc, argv);
    tst_TerminalView test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_terminalview.moc"
