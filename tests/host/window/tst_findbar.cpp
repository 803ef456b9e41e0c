#include "settingsfiletest.h"
#include "windowtestsupport.h"

#include "window/cellstyle.h"
#include "window/findbar.h"
#include "window/hostwindow.h"
#include "terminal/terminalscreen.h"
#include "window/terminalview.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Three marks a hundred lines apart, the last one on the screen.
QByteArray marks()
{
    QByteArray text;
    for (const char mark : {'A', 'B', 'C'}) {
        text += QByteArray("mark ") + mark + "\n";
        for (int i = 0; i < 100; ++i)
            text += "filler " + QByteArray::number(i) + "\n";
    }
    return text + "mark mark\n";
}

// The pixels of a cell that its text leaves alone: its top left corner.
QRgb cellCorner(TerminalView *view, const QImage &image, const QPoint &cell)
{
    const QRect rect = view->cellRect(cell);
    return image.pixel(rect.topLeft() + QPoint(1, 1));
}

int ticks(QScrollBar *bar)
{
    const QImage image = bar->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        count += image.pixel(image.width() / 2, y) == 0xffe0a000u ? 1 : 0;
    return count;
}

} // namespace

// Edit > Find on a real window and its program's output: the bar's keys, its switches, what it
// shows and selects, and text far up the scrollback.
class tst_FindBar : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void keys_data();
    void keys();
    void switches_data();
    void switches();
    void matchesShown();
    void noMatchLeavesNoSelection_data();
    void noMatchLeavesNoSelection();
    void outputWhileOpen();
    void farUpTheScrollback();

private:
    // A window whose program writes text and waits; the bar open on it with pattern typed.
    std::unique_ptr<HostWindow> windowWith(const QByteArray &text, const QString &lastLine);
    FindBar *openOn(HostWindow *window, const QString &pattern);
};

void tst_FindBar::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_FindBar::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
}

std::unique_ptr<HostWindow> tst_FindBar::windowWith(const QByteArray &text,
                                                    const QString &lastLine)
{
    const QString path = scratch->filePath(QStringLiteral("output"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qWarning("output not written");
    file.close();
    TerminalOptions terminal;
    terminal.program = PtyProgram::shellCommand("cat '" + path.toLocal8Bit() + "'; exec cat");
    auto window =
        std::make_unique<HostWindow>(plugin, settingsPath, TVRE::AllHostFeatures, terminal);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    TerminalScreen *screen = window->screen();
    const auto shownLast = [screen] {
        return screen->text(screen->cursor().y() - 1, 0, screen->columns());
    };
    if (!QTest::qWaitFor([&] { return shownLast() == lastLine; }))
        qWarning("the output did not arrive");
    return window;
}

FindBar *tst_FindBar::openOn(HostWindow *window, const QString &pattern)
{
    QTest::keyClick(window->view(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    FindBar *bar = window->findBar();
    if (!bar->isVisible() || !bar->patternEdit()->hasFocus())
        qWarning("the bar is not open");
    QTest::keyClicks(bar->patternEdit(), pattern);
    return bar;
}

void tst_FindBar::keys_data()
{
    QTest::addColumn<QString>("keys"); // E Enter, S Shift+Enter
    QTest::addColumn<QString>("line"); // of the current match
    QTest::addColumn<QString>("status");

    // The last "mark mark" line is the newest: its second mark is where the search starts.
    QTest::newRow("typed: the newest match") << "" << "mark mark" << "5 of 5";
    QTest::newRow("Enter: the next one up, on the same line") << "E" << "mark mark" << "4 of 5";
    QTest::newRow("Enter twice: up the scrollback") << "EE" << "mark C" << "3 of 5";
    QTest::newRow("Enter to the oldest") << "EEEE" << "mark A" << "1 of 5";
    QTest::newRow("Enter past the oldest: round to the newest")
        << "EEEEE" << "mark mark" << "5 of 5";
    QTest::newRow("Shift+Enter past the newest: round to the oldest") << "S" << "mark A"
                                                                       << "1 of 5";
    QTest::newRow("Shift+Enter: the next one down") << "EEES" << "mark C" << "3 of 5";
}

// Each key moves the current match, scrolls to it and selects it.
void tst_FindBar::keys()
{
    QFETCH(QString, keys);
    QFETCH(QString, line);
    QFETCH(QString, status);
    const auto window = windowWith(marks(), QStringLiteral("mark mark"));
    TerminalScreen *screen = window->screen();
    TerminalView *view = window->view();
    FindBar *bar = openOn(window.get(), QStringLiteral("mark"));
    for (const QChar key : keys)
        QTest::keyClick(bar->patternEdit(), Qt::Key_Return,
                        key == QLatin1Char('S') ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(bar->status(), status);
    const TerminalSelection selection = screen->selection();
    QCOMPARE(selection.text(screen->grid()), QStringLiteral("mark"));
    QCOMPARE(bar->result().matches[size_t(bar->currentMatch())].start, selection.anchor());
    const int at = int(selection.anchor().line - screen->linesScrolledOff());
    QCOMPARE(screen->text(at, 0, screen->columns()), line);
    // Scrolled to: the match is on a shown line.
    QVERIFY2(!view->cellRect(QPoint(selection.anchor().column, at)).isEmpty(),
             qPrintable(QStringLiteral("line %1 not shown at offset %2")
                            .arg(at)
                            .arg(view->scrollOffset())));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        QCOMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("mark"));

    // Escape: the bar closes, the view goes back to the bottom and takes the keys again.
    QTest::keyClick(bar->patternEdit(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QCOMPARE(view->scrollOffset(), 0);
    QTRY_VERIFY(view->hasFocus());
    QVERIFY(bar->result().matches.empty());
}

void tst_FindBar::switches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("regular");
    QTest::addColumn<QString>("status");

    QTest::newRow("plain, any case") << "MARK c" << false << false << "1 of 1";
    QTest::newRow("plain, the case") << "MARK c" << true << false << "No matches";
    QTest::newRow("plain: a dot is a dot") << "m.rk" << false << false << "No matches";
    QTest::newRow("regex") << "m.rk [a-c]" << false << true << "3 of 3";
    QTest::newRow("regex, the case") << "m.rk [A-B]" << true << true << "2 of 2";
    QTest::newRow("regex: not valid") << "mark (" << false << true
                                      << "Not a regular expression: missing closing parenthesis";
    QTest::newRow("regex: backtracking for ages on every line")
        << "(a+)+$" << false << true
        << "No matches; stopped: the expression takes too long on each line";
}

// The switches search again as they change; the bar says what stopped a search.
void tst_FindBar::switches()
{
    QFETCH(QString, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, regular);
    QFETCH(QString, status);
    QByteArray text = marks();
    for (int i = 0; i < 10; ++i)
        text += QByteArray(40, 'a') + "b\n";
    const auto window = windowWith(text + "end\n", QStringLiteral("end"));
    FindBar *bar = openOn(window.get(), pattern);
    if (caseSensitive)
        QTest::mouseClick(bar->caseButton(), Qt::LeftButton);
    if (regular)
        QTest::mouseClick(bar->regularExpressionButton(), Qt::LeftButton);
    QCOMPARE(bar->caseButton()->isChecked(), caseSensitive);
    QCOMPARE(bar->status(), status);
    QVERIFY(bar->findChild<QLabel *>(QStringLiteral("findStatus"))->text() == status);
}

// Every match is highlighted on the screen and ticked in the scroll bar, until the bar closes.
void tst_FindBar::matchesShown()
{
    const auto window = windowWith(marks(), QStringLiteral("mark mark"));
    TerminalScreen *screen = window->screen();
    TerminalView *view = window->view();
    const int line = screen->cursor().y() - 1;
    QCOMPARE(ticks(view->verticalScrollBar()), 0);
    const QRgb before = cellCorner(view, view->viewport()->grab().toImage(), QPoint(0, line));
    FindBar *bar = openOn(window.get(), QStringLiteral("mark"));
    // The first mark of the line is a match, the second the current one and selected.
    const QImage image = view->viewport()->grab().toImage();
    QCOMPARE(cellCorner(view, image, QPoint(0, line)), FoundBackground);
    QCOMPARE(cellCorner(view, image, QPoint(3, line)), FoundBackground);
    QVERIFY(cellCorner(view, image, QPoint(4, line)) != FoundBackground);
    QVERIFY(cellCorner(view, image, QPoint(5, line)) != FoundBackground);
    QVERIFY(ticks(view->verticalScrollBar()) > 0);
    QTest::keyClick(bar->patternEdit(), Qt::Key_Escape);
    QCOMPARE(cellCorner(view, view->viewport()->grab().toImage(), QPoint(0, line)), before);
    QCOMPARE(ticks(view->verticalScrollBar()), 0);
}

void tst_FindBar::noMatchLeavesNoSelection_data()
{
    QTest::addColumn<QString>("typed");       // after "mark"; '<' Backspace
    QTest::addColumn<bool>("userSelects");    // a selection of the user's before typed
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("selected");

    QTest::newRow("typed on to no match") << "zz" << false << "No matches" << "";
    QTest::newRow("emptied") << "<<<<" << false << "" << "";
    QTest::newRow("typed on to another match") << " A" << false << "1 of 1" << "mark A";
    QTest::newRow("the user's selection stays") << "zz" << true << "No matches" << "fil";
}

// A search that finds nothing leaves nothing selected that looks like a match, but keeps what
// the user selected meanwhile.
void tst_FindBar::noMatchLeavesNoSelection()
{
    QFETCH(QString, typed);
    QFETCH(bool, userSelects);
    QFETCH(QString, status);
    QFETCH(QString, selected);
    const auto window = windowWith(marks(), QStringLiteral("mark mark"));
    TerminalScreen *screen = window->screen();
    FindBar *bar = openOn(window.get(), QStringLiteral("mark"));
    QCOMPARE(screen->selection().text(screen->grid()), QStringLiteral("mark"));
    if (userSelects) {
        const qint64 line = screen->linesScrolledOff() + screen->cursor().y() - 2;
        screen->setSelection(
            TerminalSelection(TerminalSelection::Mode::Stream, {line, 0}, {line, 3}));
    }
    for (const QChar key : typed) {
        if (key == QLatin1Char('<'))
            QTest::keyClick(bar->patternEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(bar->patternEdit(), QString(key));
    }
    QCOMPARE(bar->status(), status);
    QCOMPARE(screen->selection().text(screen->grid()), selected);
    QCOMPARE(screen->selection().isEmpty(), selected.isEmpty());
}

// Output while the bar is open is searched too, once it pauses, and the current match stays.
void tst_FindBar::outputWhileOpen()
{
    const auto window = windowWith(marks(), QStringLiteral("mark mark"));
    TerminalScreen *screen = window->screen();
    FindBar *bar = openOn(window.get(), QStringLiteral("mark"));
    QTest::keyClick(bar->patternEdit(), Qt::Key_Return);
    QCOMPARE(bar->status(), QStringLiteral("4 of 5"));
    screen->write("another mark\r\n");
    QTRY_COMPARE(bar->status(), QStringLiteral("4 of 6"));
    QCOMPARE(screen->selection().text(screen->grid()), QStringLiteral("mark"));
    // A pattern typed on searches the new text too: "mark " is not at the end of a line.
    QTest::keyClick(bar->patternEdit(), Qt::Key_Space);
    QCOMPARE(bar->status(), QStringLiteral("4 of 4"));
    QTest::keyClick(bar->patternEdit(), Qt::Key_Backspace);
    QCOMPARE(bar->status(), QStringLiteral("4 of 6"));
}

// A word 9,000 lines up a full scrollback: found, scrolled to and selected.
void tst_FindBar::farUpTheScrollback()
{
    QByteArray text = "the needle here\n";
    for (int i = 0; i < 9000; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    const auto window = windowWith(text, QStringLiteral("line 8999"));
    TerminalScreen *screen = window->screen();
    FindBar *bar = openOn(window.get(), QStringLiteral("needle"));
    QCOMPARE(bar->status(), QStringLiteral("1 of 1"));
    QCOMPARE(screen->selection().text(screen->grid()), QStringLiteral("needle"));
    const int line = int(screen->selection().anchor().line - screen->linesScrolledOff());
    QVERIFY(line < -9000 + screen->rows());
    QVERIFY(!window->view()->cellRect(QPoint(4, line)).isEmpty());
}

QTEST_MAIN(tst_FindBar)
#include "tst_findbar.moc"
