#include "window/framepacer.h"

#include <QApplication>
#include <QWidget>
#include <QtTest>

namespace {

// A page of six rows of twenty cells, each ten pixels wide and twenty high, two pixels in
// from the viewport's edges, which leave two more pixels past the last column and row; the
// cursor at the fourth cell of the fourth row.
constexpr int Margin = 2;
const QSize Cell(10, 20);
constexpr int Rows = 6;
constexpr int Columns = 20;

PaintedPage page()
{
    PaintedPage shown;
    shown.columns = Columns;
    shown.lines.resize(Rows);
    for (PaintedLine &line : shown.lines) {
        line.cells.resize(Columns);
        for (TerminalCell &cell : line.cells)
            cell.ch = U'.';
    }
    shown.lines[3].cursorColumn = 3;
    return shown;
}

// The page with one character changed.
PaintedPage written(PaintedPage shown, int column, int row)
{
    shown.lines[size_t(row)].cells[size_t(column)].ch = U'x';
    return shown;
}

// The pixels of the cells [first, last] of rows [top, bottom].
QRect cells(int first, int top, int last, int bottom)
{
    return QRect(QPoint(Margin + first * Cell.width(), Margin + top * Cell.height()),
                 QPoint(Margin + (last + 1) * Cell.width() - 1,
                        Margin + (bottom + 1) * Cell.height() - 1));
}

// A pacer over a viewport that is never shown, counting the frames it reads.
struct PacerFixture
{
    PacerFixture()
    {
        viewport.resize(2 * Margin + Columns * Cell.width(), 2 * Margin + Rows * Cell.height());
        pacer.setCellSize(Cell);
    }

    QWidget viewport;
    PaintedPage next = page();
    int framesRead = 0;
    FramePacer pacer{&viewport, Margin,
                     [this] {
                         ++framesRead;
                         return next;
                     }};
};

} // namespace

Q_DECLARE_METATYPE(PaintedPage)

// When the viewport paints and what a frame repaints, worked out without a window.
class tst_FramePacer : public QObject
{
    Q_OBJECT

private slots:
    void changedSincePaint_data();
    void changedSincePaint();
    void keptAfterPartOfThePage_data();
    void keptAfterPartOfThePage();
    void burstReadOnceAFrame();
};

void tst_FramePacer::changedSincePaint_data()
{
    QTest::addColumn<PaintedPage>("now");
    QTest::addColumn<QRegion>("repainted");

    const QRegion whole(0, 0, 2 * Margin + Columns * Cell.width(),
                        2 * Margin + Rows * Cell.height());
    const PaintedPage same = page();
    QTest::newRow("the same page") << same << QRegion();

    // A change repaints two cells either side and a line above and below, for ink that leaves
    // its cell; at the page's edges up to the viewport's.
    QTest::newRow("a cell inside") << written(same, 10, 2) << QRegion(cells(8, 1, 12, 3));
    QTest::newRow("the first cell")
        << written(same, 0, 0) << QRegion(QRect(QPoint(0, 0), cells(2, 1, 2, 1).bottomRight()));
    QTest::newRow("the last cell")
        << written(same, Columns - 1, Rows - 1)
        << QRegion(QRect(cells(Columns - 3, Rows - 2, Columns - 3, Rows - 2).topLeft(),
                         whole.boundingRect().bottomRight()));
    QTest::newRow("the first and the last line")
        << written(written(same, 5, 0), 5, Rows - 1)
        << (QRegion(QRect(QPoint(cells(3, 0, 3, 0).left(), 0), cells(7, 1, 7, 1).bottomRight()))
            + QRegion(QRect(cells(3, Rows - 2, 3, Rows - 2).topLeft(),
                            QPoint(cells(7, 0, 7, 0).right(), whole.boundingRect().bottom()))));
    PaintedPage moved = same;
    moved.lines[3].cursorColumn = 9;
    QTest::newRow("the cursor along its line") << moved << QRegion(cells(1, 2, 11, 4));

    // What every line depends on repaints them all.
    PaintedPage scrolled = same;
    scrolled.offset = 1;
    QTest::newRow("scrolled back") << scrolled << whole;
    PaintedPage recoloured = same;
    recoloured.colours[1] = 0xff00ff00u;
    QTest::newRow("a palette colour") << recoloured << whole;
    PaintedPage reversed = same;
    reversed.reverseVideo = true;
    QTest::newRow("reverse video") << reversed << whole;
    PaintedPage focused = same;
    focused.focused = true;
    QTest::newRow("the focus") << focused << whole;
    PaintedPage blinked = same;
    blinked.blinkHidden = true;
    QTest::newRow("the blink's phase") << blinked << whole;
    PaintedPage cursorColoured = same;
    cursorColoured.cursorColour = 0xff102030u;
    QTest::newRow("the cursor's colour") << cursorColoured << whole;
    PaintedPage shorter = same;
    shorter.lines.pop_back();
    QTest::newRow("a line fewer") << shorter << whole;
}

// A frame repaints what differs from the last whole paint, with room for ink, and nothing more:
// an echo costs a few cells, not the window.
void tst_FramePacer::changedSincePaint()
{
    QFETCH(PaintedPage, now);
    QFETCH(QRegion, repainted);

    PacerFixture fixture;
    const QRegion whole(fixture.viewport.rect());
    QCOMPARE(fixture.pacer.changedSincePaint(page()), whole);
    fixture.pacer.keepPainted(whole, page());
    QCOMPARE(fixture.pacer.changedSincePaint(now), repainted);
}

void tst_FramePacer::keptAfterPartOfThePage_data()
{
    QTest::addColumn<QRect>("paintedArea");
    QTest::addColumn<bool>("scrolled"); // the page painted is scrolled back
    QTest::addColumn<bool>("firstLeft"); // the change on the first line still to repaint
    QTest::addColumn<bool>("secondLeft"); // the change on the last line

    // Changes at the sixth cell of the first and the last line.
    const QRect first(QPoint(cells(3, 0, 3, 0).left(), 0), cells(7, 0, 7, 0).bottomRight());
    QTest::newRow("the whole viewport") << QRect(0, 0, 1000, 1000) << false << false << false;
    QTest::newRow("the first change's cells") << first << false << false << true;
    QTest::newRow("a cell short of the first change's")
        << first.adjusted(0, 0, -Cell.width(), 0) << false << true << true;
    QTest::newRow("the line between") << cells(0, 1, Columns - 1, 2) << false << true << true;
    QTest::newRow("the first change's cells of a scrolled page")
        << first << true << true << true;
}

// A paint of part of the viewport, between frames, counts only the changes it covered whole
// as shown; the next frame repaints the others.
void tst_FramePacer::keptAfterPartOfThePage()
{
    QFETCH(QRect, paintedArea);
    QFETCH(bool, scrolled);
    QFETCH(bool, firstLeft);
    QFETCH(bool, secondLeft);

    PacerFixture fixture;
    FramePacer &pacer = fixture.pacer;
    const QRegion whole(fixture.viewport.rect());
    pacer.keepPainted(whole, page());
    PaintedPage now = written(written(page(), 5, 0), 5, Rows - 1);
    now.offset = scrolled ? 1 : 0;
    pacer.keepPainted(QRegion(paintedArea), now);

    const QRegion left = pacer.changedSincePaint(now);
    if (scrolled) {
        // The window shows parts of two pages, neither of them whole.
        QCOMPARE(left, whole);
        QCOMPARE(pacer.changedSincePaint(page()), whole);
        return;
    }
    const QRect firstBand = cells(5, 0, 5, 0);
    const QRect secondBand = cells(5, Rows - 1, 5, Rows - 1);
    QCOMPARE(left.intersects(firstBand), firstLeft);
    QCOMPARE(left.intersects(secondBand), secondLeft);
}

// However many changes arrive before it, a frame reads the page once; a change after it
// brings the next.
void tst_FramePacer::burstReadOnceAFrame()
{
    PacerFixture fixture;
    FramePacer &pacer = fixture.pacer;
    QVERIFY(!pacer.framePending());
    for (int i = 0; i < 100; ++i)
        pacer.schedule();
    QVERIFY(pacer.framePending());
    QTRY_VERIFY(!pacer.framePending());
    QCOMPARE(fixture.framesRead, 1);
    QVERIFY(!pacer.framePage());

    pacer.schedule();
    pacer.schedule();
    QTRY_VERIFY(!pacer.framePending());
    QCOMPARE(fixture.framesRead, 2);
}

QTEST_MAIN(tst_FramePacer)
#include "tst_framepacer.moc"
