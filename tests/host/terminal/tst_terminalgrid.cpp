#include "terminal/terminalgrid.h"

#include <QtTest>

// The grid alone, written and read cell by cell: its ring, its operations clamped to the
// screen, its scrollback and its resize policy.
class tst_TerminalGrid : public QObject
{
    Q_OBJECT

private slots:
    void ring();
    void erase_data();
    void erase();
    void scroll_data();
    void scroll();
    void scrollRegionsInTurn();
    void scrollColumns_data();
    void scrollColumns();
    void copyRect_data();
    void copyRect();
    void resize_data();
    void resize();
    void resizeCutsWideCharacters();
    void scrollbackIsCapped();
    void damage_data();
    void damage();
};

namespace {

using Cell = TerminalGrid::Cell;

// Rows of text, one character a cell; '#' is a cell with a background colour and no character,
// "<>" a wide character.
void fill(TerminalGrid &grid, const QStringList &lines)
{
    for (int r = 0; r < lines.size() && r < grid.rows(); ++r) {
        TerminalGrid::Row &row = grid.row(r);
        const QString &line = lines.at(r);
        for (int c = 0; c < line.size() && c < grid.columns(); ++c) {
            Cell &cell = row.cells[size_t(c)];
            cell = Cell();
            if (line.at(c) == QLatin1Char('#')) {
                cell.background.kind = TerminalColour::Indexed;
            } else if (line.at(c) == QLatin1Char('<')) {
                cell.ch = U'W';
                cell.wide = true;
            } else if (line.at(c) == QLatin1Char('>')) {
                cell.ch = Cell::WideTail;
                cell.wide = true;
            }
            else if (line.at(c) != QLatin1Char(' '))
                cell.ch = line.at(c).unicode();
        }
        row.used = std::max(row.used, int(std::min<qsizetype>(line.size(), grid.columns())));
    }
}

QString lineText(const TerminalGrid::Row *row)
{
    QString text;
    for (int c = 0; row && c < row->used; ++c) {
        const Cell &cell = row->cells[size_t(c)];
        if (cell.ch == Cell::WideTail)
            text += QLatin1Char('>');
        else if (cell.wide)
            text += QLatin1Char('<');
        else
            text += cell.ch ? QChar(char16_t(cell.ch)) : !cell.isBlank() ? QLatin1Char('#') : QLatin1Char(' ');
    }
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// The scrollback from its oldest line, then the screen, without the empty lines at the end.
QStringList allLines(const TerminalGrid &grid)
{
    QStringList lines;
    for (int line = -grid.scrollbackLines(); line < grid.rows(); ++line)
        lines << lineText(grid.line(line));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

const QStringList abcd{"aaaa", "bbbb", "cccc", "dddd"};

} // namespace

void tst_TerminalGrid::ring()
{
    TerminalRing<int> ring(3);
    QCOMPARE(ring.size(), 0);
    for (int i = 1; i <= 5; ++i)
        ring.pushBack() = i;
    QVERIFY(ring.isFull());
    QCOMPARE((QList<int>{ring[0], ring[1], ring[2]}), (QList<int>{3, 4, 5}));
    ring.turn(1);
    QCOMPARE((QList<int>{ring[0], ring[1], ring[2]}), (QList<int>{4, 5, 3}));
    ring.turn(-2);
    QCOMPARE((QList<int>{ring[0], ring[1], ring[2]}), (QList<int>{5, 3, 4}));
    QCOMPARE(ring.takeBack(), 4);
    QCOMPARE(ring.size(), 2);
    ring.pushBack() = 6;
    QCOMPARE(ring.takeAll(), (std::vector<int>{5, 3, 6}));
}

void tst_TerminalGrid::erase_data()
{
    QTest::addColumn<QRect>("rect"); // left, top, width, height
    QTest::addColumn<bool>("coloured");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("inside") << QRect(1, 1, 2, 2) << false
                            << QStringList{"aaaa", "b  b", "c  c", "dddd"};
    QTest::newRow("to the end of the lines")
        << QRect(2, 0, 2, 4) << false << QStringList{"aa", "bb", "cc", "dd"};
    QTest::newRow("coloured blanks stay")
        << QRect(2, 3, 2, 1) << true << QStringList{"aaaa", "bbbb", "cccc", "dd##"};
    QTest::newRow("past every edge is cut")
        << QRect(-5, -5, 7, 6) << false << QStringList{"  aa", "bbbb", "cccc", "dddd"};
    QTest::newRow("below the screen") << QRect(0, 4, 4, 3) << false << abcd;
    QTest::newRow("right of the screen") << QRect(4, 0, 100, 4) << false << abcd;
    QTest::newRow("empty") << QRect(2, 2, 0, 0) << false << abcd;
}

void tst_TerminalGrid::erase()
{
    QFETCH(QRect, rect);
    QFETCH(bool, coloured);
    QFETCH(QStringList, lines);
    TerminalGrid grid(4, 4);
    fill(grid, abcd);
    Cell blank;
    if (coloured)
        blank.background.kind = TerminalColour::Indexed;
    grid.erase(rect.top(), rect.top() + rect.height(), rect.left(), rect.left() + rect.width(),
               blank, false);
    QCOMPARE(allLines(grid), lines);
}

void tst_TerminalGrid::scroll_data()
{
    QTest::addColumn<bool>("alternate");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("lines"); // the scrollback, then the screen

    QTest::newRow("whole screen up") << false << 0 << 4 << 1
                                     << QStringList{"aaaa", "bbbb", "cccc", "dddd"};
    QTest::newRow("whole screen up by more than its height")
        << false << 0 << 4 << 9 << QStringList{"aaaa", "bbbb", "cccc", "dddd"};
    QTest::newRow("whole screen down") << false << 0 << 4 << -1
                                       << QStringList{"", "aaaa", "bbbb", "cccc"};
    QTest::newRow("alternate screen up keeps no scrollback")
        << true << 0 << 4 << 2 << QStringList{"cccc", "dddd"};
    QTest::newRow("region of three up")
        << false << 1 << 4 << 1 << QStringList{"aaaa", "cccc", "dddd"};
    QTest::newRow("region of three down")
        << false << 1 << 4 << -1 << QStringList{"aaaa", "", "bbbb", "cccc"};
    QTest::newRow("region of three down by two")
        << false << 1 << 4 << -2 << QStringList{"aaaa", "", "", "bbbb"};
    QTest::newRow("region of three over a fixed last line up")
        << false << 0 << 3 << 1 << QStringList{"aaaa", "bbbb", "cccc", "", "dddd"};
    QTest::newRow("region of three over a fixed last line down")
        << false << 0 << 3 << -1 << QStringList{"", "aaaa", "bbbb", "dddd"};
    QTest::newRow("alternate region of three over a fixed last line up")
        << true << 0 << 3 << 1 << QStringList{"bbbb", "cccc", "", "dddd"};
    QTest::newRow("region at the top sends its lines to the scrollback")
        << false << 0 << 2 << 1 << QStringList{"aaaa", "bbbb", "", "cccc", "dddd"};
    QTest::newRow("region past the bottom is cut")
        << false << 2 << 9 << 1 << QStringList{"aaaa", "bbbb", "dddd"};
    QTest::newRow("region outside the screen") << false << 5 << 9 << 1 << abcd;
    QTest::newRow("empty region") << false << 2 << 2 << 1 << abcd;
}

void tst_TerminalGrid::scroll()
{
    QFETCH(bool, alternate);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, count);
    QFETCH(QStringList, lines);
    TerminalGrid grid(4, 4);
    grid.setAlternate(alternate);
    fill(grid, abcd);
    grid.scroll(top, bottom, count, Cell(), true);
    QCOMPARE(allLines(grid), lines);
    // A fresh row is blank whatever its slot held before.
    for (int r = 0; r < grid.rows(); ++r) {
        if (lineText(grid.line(r)).isEmpty())
            QCOMPARE(grid.row(r).used, 0);
    }
}

// Every region of a screen scrolled by every count in either direction, one after another on
// the same grid, against the lines moved one by one: however the rows were turned by the
// scrolls before, the rows outside the region stay and the region's rows keep their order.
void tst_TerminalGrid::scrollRegionsInTurn()
{
    constexpr int Rows = 6;
    TerminalGrid grid(Rows, 4);
    QStringList screen;
    QStringList scrollback;
    int next = 0;
    const auto refill = [&] {
        for (int r = 0; r < Rows; ++r) {
            if (screen.at(r).isEmpty())
                screen[r] = QString::number(next++ % 1000).rightJustified(4, QLatin1Char('x'));
        }
        fill(grid, screen);
    };
    for (int r = 0; r < Rows; ++r)
        screen << QString();
    refill();
    for (int top = 0; top < Rows; ++top) {
        for (int bottom = top + 1; bottom <= Rows; ++bottom) {
            for (int count = -(bottom - top); count <= bottom - top; ++count) {
                if (count == 0)
                    continue;
                grid.scroll(top, bottom, count, Cell(), true);
                QStringList region = screen.mid(top, bottom - top);
                for (int i = 0; i < std::abs(count); ++i) {
                    if (count > 0) {
                        if (top == 0)
                            scrollback << region.first();
                        region.removeFirst();
                        region << QString();
                    } else {
                        region.removeLast();
                        region.prepend(QString());
                    }
                }
                for (int r = top; r < bottom; ++r)
                    screen[r] = region.at(r - top);
                QStringList lines;
                for (int r = 0; r < Rows; ++r)
                    lines << lineText(&grid.row(r));
                QVERIFY2(lines == screen, qPrintable(QStringLiteral("top %1 bottom %2 count %3: %4")
                                                         .arg(top).arg(bottom).arg(count)
                                                         .arg(lines.join(QLatin1Char('|')))));
                QCOMPARE(grid.scrollbackLines(), scrollback.size());
                QCOMPARE(lineText(grid.line(-1)), scrollback.value(scrollback.size() - 1));
                refill();
            }
        }
    }
}

// A rectangle of the screen scrolled, as within left and right margins: the cells left and
// right of it stay, and nothing goes to the scrollback.
void tst_TerminalGrid::scrollColumns_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QRect>("rectangle");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("coloured"); // the blanks left behind have a background
    QTest::addColumn<QStringList>("lines"); // the scrollback, then the screen

    const auto row = [](const char *name, const QStringList &before, const QRect &rectangle,
                        int count, bool coloured, const QStringList &lines) {
        QTest::newRow(name) << before << rectangle << count << coloured << lines;
    };
    row("inside, up", abcd, {1, 1, 2, 3}, 1, false, {"aaaa", "bccb", "cddc", "d  d"});
    row("inside, down by two", abcd, {1, 1, 2, 3}, -2, false, {"aaaa", "b  b", "c  c", "dbbd"});
    row("by more than its height", abcd, {1, 1, 2, 3}, 9, false, {"aaaa", "b  b", "c  c", "d  d"});
    row("from the top row, up: no scrollback", abcd, {1, 0, 2, 4}, 1, false,
        {"abba", "bccb", "cddc", "d  d"});
    row("coloured blanks", abcd, {1, 0, 2, 4}, 1, true, {"abba", "bccb", "cddc", "d##d"});
    row("past the right edge is cut", abcd, {2, 0, 9, 4}, 1, false, {"aabb", "bbcc", "ccdd", "dd"});
    row("left of the screen is cut", abcd, {-2, 0, 4, 2}, 1, false, {"bbaa", "  bb", "cccc", "dddd"});
    row("outside the screen", abcd, {0, 5, 4, 2}, 1, false, abcd);
    row("no columns", abcd, {2, 0, 0, 4}, 1, false, abcd);
    row("a wide character cut by the left edge is blanked", {"<>aa", "bbbb", "cccc", "dddd"},
        {1, 0, 3, 2}, 1, false, {" bbb", "b", "cccc", "dddd"});
    row("a wide character cut by the right edge is blanked", {"aa<>", "bbbb", "cccc", "dddd"},
        {0, 0, 3, 2}, 1, false, {"bbb", "   b", "cccc", "dddd"});
    row("a wide character inside moves whole", {"a<>a", "bbbb", "cccc", "dddd"}, {1, 0, 2, 2}, -1,
        false, {"a  a", "b<>b", "cccc", "dddd"});
}

void tst_TerminalGrid::scrollColumns()
{
    QFETCH(QStringList, before);
    QFETCH(QRect, rectangle);
    QFETCH(int, count);
    QFETCH(bool, coloured);
    QFETCH(QStringList, lines);
    TerminalGrid grid(4, 4);
    fill(grid, before);
    Cell blank;
    if (coloured)
        blank.background.kind = TerminalColour::Indexed;
    grid.scrollColumns(rectangle.top(), rectangle.top() + rectangle.height(), rectangle.left(),
                       rectangle.left() + rectangle.width(), count, blank);
    QCOMPARE(allLines(grid), lines);
    // Whatever holds text or colour is within the cells a row uses.
    for (int r = 0; r < grid.rows(); ++r) {
        const TerminalGrid::Row &row = grid.row(r);
        for (int c = row.used; c < grid.columns(); ++c)
            QVERIFY2(row.cells[size_t(c)].isBlank(), "a cell past the used ones");
    }
}

void tst_TerminalGrid::copyRect_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("lines");

    const QStringList rows{"abcd", "efgh", "ijkl"};
    QTest::newRow("right by one") << QPoint(1, 0) << QPoint(0, 0) << QSize(3, 1)
                                  << QStringList{"aabc", "efgh", "ijkl"};
    QTest::newRow("left by two, two rows") << QPoint(0, 1) << QPoint(2, 1) << QSize(2, 2)
                                           << QStringList{"abcd", "ghgh", "klkl"};
    QTest::newRow("destination past the right edge is cut")
        << QPoint(3, 0) << QPoint(0, 0) << QSize(4, 1) << QStringList{"abca", "efgh", "ijkl"};
    QTest::newRow("source past the right edge is cut")
        << QPoint(0, 0) << QPoint(2, 0) << QSize(9, 1) << QStringList{"cdcd", "efgh", "ijkl"};
    QTest::newRow("source left of the screen is cut")
        << QPoint(1, 2) << QPoint(-1, 2) << QSize(3, 1) << QStringList{"abcd", "efgh", "ijij"};
    QTest::newRow("destination above the screen is cut")
        << QPoint(0, -1) << QPoint(0, 1) << QSize(4, 2) << QStringList{"ijkl", "efgh", "ijkl"};
    QTest::newRow("wholly outside") << QPoint(0, 5) << QPoint(0, 0) << QSize(4, 2) << rows;
    QTest::newRow("negative size") << QPoint(0, 0) << QPoint(1, 1) << QSize(-3, 2) << rows;
}

void tst_TerminalGrid::copyRect()
{
    QFETCH(QPoint, to);
    QFETCH(QPoint, from);
    QFETCH(QSize, size);
    QFETCH(QStringList, lines);
    TerminalGrid grid(3, 4);
    fill(grid, {"abcd", "efgh", "ijkl"});
    grid.copyRect(to.y(), to.x(), from.y(), from.x(), size.height(), size.width());
    QCOMPARE(allLines(grid), lines);
}

// Whatever the sizes on the way, the line the cursor is on stays the cursor's line.
void tst_TerminalGrid::resize_data()
{
    QTest::addColumn<bool>("alternate");
    QTest::addColumn<QStringList>("screen"); // on a 6x10 primary screen
    QTest::addColumn<int>("cursorRow"); // on the screen shown; the primary's saved row
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("lines"); // of the primary screen, from the scrollback's top
    QTest::addColumn<int>("shift"); // of the last resize
    QTest::addColumn<int>("primaryRow");

    const QStringList four{"p1", "p2", "p3", "p4"};
    QTest::newRow("lower: blank lines below the cursor go first")
        << false << four << 4 << QList<int>{5} << 10 << four << 0 << 0;
    QTest::newRow("lower: then lines off the top into the scrollback")
        << false << four << 4 << QList<int>{3} << 10 << four << -2 << 0;
    QTest::newRow("lower: text below the cursor is cut rather than its line scrolled away")
        << false << QStringList{"a", "b", "c", "d", "e", "f"} << 1 << QList<int>{3} << 10
        << QStringList{"a", "b", "c", "d"} << -1 << 0;
    QTest::newRow("lower and back takes the lines back from the scrollback")
        << false << four << 4 << QList<int>{2, 6} << 10 << four << 3 << 0;
    QTest::newRow("higher with no scrollback adds blank lines below")
        << false << four << 3 << QList<int>{9} << 10 << four << 0 << 0;
    QTest::newRow("narrower splits a line the program ended, without joining the next")
        << false << QStringList{"0123456789", "abc"} << 1 << QList<int>{6} << 4
        << QStringList{"0123", "4567", "89", "abc"} << 2 << 0;
    QTest::newRow("alternate, lower: the hidden primary keeps its cursor's line")
        << true << four << 4 << QList<int>{3} << 10 << four << 0 << 2;
    QTest::newRow("alternate, lower and back: the cursor's line returns to its saved row")
        << true << four << 4 << QList<int>{3, 6} << 10 << four << 0 << 4;
    QTest::newRow("alternate, lower than the cursor, then higher")
        << true << four << 4 << QList<int>{2, 4, 8} << 10 << four << 0 << 4;
}

void tst_TerminalGrid::resize()
{
    QFETCH(bool, alternate);
    QFETCH(QStringList, screen);
    QFETCH(int, cursorRow);
    QFETCH(QList<int>, heights);
    QFETCH(int, columns);
    QFETCH(QStringList, lines);
    QFETCH(int, shift);
    QFETCH(int, primaryRow);
    TerminalGrid grid(6, 10);
    fill(grid, screen);
    TerminalGrid::Cursors cursors;
    cursors.shown = cursorRow;
    if (alternate) {
        cursors.savedPrimary = cursors.primary = cursorRow;
        grid.setAlternate(true);
        fill(grid, {"full", "screen"});
        cursors.shown = 1;
    }
    int moved = 0;
    for (const int height : heights) {
        moved = grid.resize(height, columns, cursors);
        cursors.shown = qBound(0, cursors.shown + moved, height - 1);
        QCOMPARE(grid.rows(), height);
        QCOMPARE(grid.columns(), columns);
    }
    QCOMPARE(moved, shift);
    if (alternate) {
        QCOMPARE(cursors.primary, primaryRow);
        QCOMPARE(lineText(grid.line(0)), QStringLiteral("full"));
        grid.setAlternate(false);
    }
    QCOMPARE(allLines(grid), lines);
    for (int r = 0; r < grid.rows(); ++r)
        QCOMPARE(int(grid.row(r).cells.size()), columns);
}

// On the alternate screen, which is cut rather than re-wrapped: both halves of a wide
// character, or neither.
void tst_TerminalGrid::resizeCutsWideCharacters()
{
    TerminalGrid grid(2, 5);
    grid.setAlternate(true);
    const auto putWide = [](TerminalGrid::Row &row, int column) {
        row.cells[size_t(column)].ch = 0x4e2d;
        row.cells[size_t(column)].wide = true;
        row.cells[size_t(column + 1)] = row.cells[size_t(column)];
        row.cells[size_t(column + 1)].ch = TerminalCell::WideTail;
        row.used = std::max(row.used, column + 2);
    };
    putWide(grid.row(0), 0);
    putWide(grid.row(1), 2);
    TerminalGrid::Cursors cursors;
    grid.resize(2, 3, cursors);
    QCOMPARE(grid.row(0).used, 2);
    QCOMPARE(grid.row(0).cells[1].ch, TerminalCell::WideTail);
    QCOMPARE(grid.row(1).used, 3);
    QCOMPARE(grid.row(1).cells[2].ch, char32_t(0));
}

void tst_TerminalGrid::scrollbackIsCapped()
{
    TerminalGrid grid(2, 8);
    for (int i = 1; i <= TerminalGrid::ScrollbackLimit + 500; ++i) {
        grid.scroll(0, 2, 1, Cell(), true);
        fill(grid, {QString(), QString::number(i)});
    }
    QCOMPARE(grid.scrollbackLines(), TerminalGrid::ScrollbackLimit);
    QCOMPARE(grid.linesScrolledOff(), qint64(TerminalGrid::ScrollbackLimit + 500));
    QCOMPARE(lineText(grid.line(-1)), QString::number(TerminalGrid::ScrollbackLimit + 498));
    QCOMPARE(lineText(grid.line(-TerminalGrid::ScrollbackLimit)), QStringLiteral("499"));
    QVERIFY(!grid.line(-TerminalGrid::ScrollbackLimit - 1));
    QVERIFY(!grid.line(2));
    grid.clearScrollback();
    QCOMPARE(grid.scrollbackLines(), 0);
    QVERIFY(!grid.line(-1));
    QCOMPARE(lineText(grid.line(1)), QString::number(TerminalGrid::ScrollbackLimit + 500));
}

void tst_TerminalGrid::damage_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<qint64>("from"); // absolute lines
    QTest::addColumn<qint64>("to");

    QTest::newRow("erase") << 0 << true << qint64(1) << qint64(2);
    QTest::newRow("erase outside the screen") << 1 << false << qint64(0) << qint64(0);
    QTest::newRow("scroll a region") << 2 << true << qint64(1) << qint64(3);
    QTest::newRow("scroll the whole screen: the lines keep their text") << 3 << false << qint64(0)
                                                                         << qint64(0);
    QTest::newRow("copy") << 4 << true << qint64(3) << qint64(3);
}

void tst_TerminalGrid::damage()
{
    QFETCH(int, operation);
    QFETCH(bool, damaged);
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    TerminalGrid grid(4, 4);
    fill(grid, abcd);
    qint64 first = -1;
    qint64 last = -1;
    QVERIFY(!grid.takeDamage(&first, &last));
    switch (operation) {
    case 0: grid.erase(1, 3, 0, 2, Cell(), false); break;
    case 1: grid.erase(4, 6, 0, 2, Cell(), false); break;
    case 2: grid.scroll(1, 4, 1, Cell(), true); break;
    case 3: grid.scroll(0, 4, 1, Cell(), true); break;
    case 4: grid.copyRect(3, 0, 0, 0, 1, 2); break;
    }
    QCOMPARE(grid.takeDamage(&first, &last), damaged);
    if (damaged) {
        QCOMPARE(first, from);
        QCOMPARE(last, to);
    }
    QVERIFY(!grid.takeDamage(&first, &last));
}

QTEST_GUILESS_MAIN(tst_TerminalGrid)
#include "tst_terminalgrid.moc"
