#include "settingsfiletest.h"
#include "settingstree.h"
#include "windowtestsupport.h"

#include "window/actionexecutor.h"
#include "window/hostwindow.h"
#include "pluginlink/pluginconnection.h"
#include "terminal/terminalscreen.h"
#include "window/terminalview.h"
#include "toolinterface.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyleHints>
#include <QtTest>

#include <memory>

namespace {

// Each gesture's events get times of their own, far from any other gesture's.
quint64 nextGestureTime = 1000000;

void sendMouse(QWidget *target, QEvent::Type type, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers, const QPoint &at,
               quint64 time)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, modifiers);
    event.setTimestamp(time);
    QApplication::sendEvent(target, &event);
}

// count clicks as a window system delivers them: press, release, then a double click (a
// press Qt names so) and its release, then a plain press thirdAfter milliseconds after the
// double click, at thirdCell. The last press is held when hold.
void clicks(TerminalView *view, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
            int count, const QPoint &cell, int thirdAfter, const QPoint &thirdCell, bool hold)
{
    QWidget *target = view->viewport();
    const QPoint at = HostTest::pointAt(view, cell);
    const quint64 start = nextGestureTime;
    nextGestureTime += 100000;
    const auto click = [&](QEvent::Type type, const QPoint &where, quint64 time, bool last) {
        sendMouse(target, type, button, button, modifiers, where, time);
        if (!(last && hold))
            sendMouse(target, QEvent::MouseButtonRelease, button, Qt::NoButton, modifiers, where,
                      time + 1);
    };
    click(QEvent::MouseButtonPress, at, start, count == 1);
    if (count >= 2)
        click(QEvent::MouseButtonDblClick, at, start + 10, count == 2);
    if (count >= 3)
        click(QEvent::MouseButtonPress, HostTest::pointAt(view, thirdCell),
              start + 10 + quint64(thirdAfter), true);
}

void dragHeld(TerminalView *view, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
              const QPoint &cell)
{
    QWidget *target = view->viewport();
    const QPoint to = HostTest::pointAt(view, cell);
    sendMouse(target, QEvent::MouseMove, Qt::NoButton, button, modifiers, to, nextGestureTime);
    sendMouse(target, QEvent::MouseButtonRelease, button, Qt::NoButton, modifiers, to,
              nextGestureTime + 1);
}

// A marked shell session: commands 0 to 2, each with Lines lines of output, then a prompt.
constexpr int OutputLines = 60;
QByteArray markedSession()
{
    QByteArray stream;
    for (int command = 0; command < 3; ++command) {
        stream += "\x1b]133;A\x07$ \x1b]133;B\x07" "cmd " + QByteArray::number(command)
                  + "\r\n\x1b]133;C\x07";
        for (int line = 0; line < OutputLines; ++line)
            stream += "out " + QByteArray::number(command) + " " + QByteArray::number(line)
                      + "\r\n";
        stream += "\x1b]133;D;0\x07";
    }
    return stream + "\x1b]133;A\x07$ ";
}

QAction *command(HostWindow *window, const QString &text)
{
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// How clicks, double and triple clicks and the drags after them select, and the commands that
// find a shell's marked prompts and output.
class tst_SelectGestures : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void multiClicks_data();
    void multiClicks();
    void promptNavigation();
    void selectLastOutput();

private:
    std::unique_ptr<HostWindow> newWindow();
};

void tst_SelectGestures::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_SelectGestures::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
}

// A window whose program writes nothing: the tests write its screen.
std::unique_ptr<HostWindow> tst_SelectGestures::newWindow()
{
    TerminalOptions terminal;
    terminal.program = PtyProgram::shellCommand("exec sleep 600");
    auto window = std::make_unique<HostWindow>(plugin, settingsPath, TVRE::AllHostFeatures, terminal);
    window->resize(1000, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

void tst_SelectGestures::multiClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("count");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<int>("thirdAfter"); // ms after the double click; -1: the interval and 1
    QTest::addColumn<QPoint>("thirdCell"); // null: cell
    QTest::addColumn<int>("bound"); // bound to the gesture's last click; -1 none
    QTest::addColumn<QPoint>("dragTo"); // null: no drag
    QTest::addColumn<QString>("kind"); // of the last click, as the status bar names it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("selection"); // %W: the wrapped line
    QTest::addColumn<QString>("clipboard");

    // The screen: "first line here", a line wrapped over the rows 1 to 3, "alpha beta gamma"
    // on row 4, "last" on row 5.
    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const QPoint same;
    const QPoint noDrag;
    const QPoint beta(7, 4);
    const QString before = QStringLiteral("before");
    const QString wrapped = QStringLiteral("%W\n");
    const QString plain = QStringLiteral("alpha beta gamma\n");
    using namespace TVRE::ActionCode;

    // Triple clicks: the Left button's selects the line, unless the tool binds one.
    QTest::newRow("triple click on a wrapped line's middle row: the whole line")
        << left << none << 3 << QPoint(3, 2) << 5 << same << -1 << noDrag << "triple"
        << "Select Line" << wrapped << before;
    QTest::newRow("triple click on a wrapped line's first row")
        << left << none << 3 << QPoint(0, 1) << 5 << same << -1 << noDrag << "triple"
        << "Select Line" << wrapped << before;
    QTest::newRow("triple click on a wrapped line's last row")
        << left << none << 3 << QPoint(2, 3) << 5 << same << -1 << noDrag << "triple"
        << "Select Line" << wrapped << before;
    QTest::newRow("triple click at the end of the interval")
        << left << none << 3 << beta << -1 << same << -1 << noDrag << "triple" << "Select Line"
        << plain << before;
    QTest::newRow("third press after the interval: a single click")
        << left << none << 3 << beta << -2 << same << -1 << noDrag << "single" << "Select"
        << QString() << before;
    QTest::newRow("third press on another line: a single click")
        << left << none << 3 << beta << 5 << QPoint(1, 5) << -1 << noDrag << "single"
        << "Select" << QString() << before;
    QTest::newRow("triple click the tool binds: its action")
        << left << none << 3 << beta << 5 << same << int(SelectWord) << noDrag << "triple"
        << "Select Word" << "beta" << before;
    QTest::newRow("Shift+Right triple click unbound: the double click's word stays")
        << right << shift << 3 << beta << 5 << same << -1 << noDrag << "triple" << "-" << "beta"
        << before;

    // Drags after a double click that selected a word grow by words, after a triple click by
    // lines.
    QTest::newRow("drag on from a word: by words")
        << right << shift << 2 << beta << 0 << same << -1 << QPoint(12, 4) << "double"
        << "Select Word" << "beta gamma" << before;
    QTest::newRow("drag back from a word: by words")
        << right << shift << 2 << QPoint(13, 4) << 0 << same << -1 << QPoint(1, 4) << "double"
        << "Select Word" << "alpha beta gamma" << before;
    QTest::newRow("drag from a word onto blanks: by cells there")
        << right << shift << 2 << beta << 0 << same << -1 << QPoint(9, 4) << "double"
        << "Select Word" << "beta" << before;
    QTest::newRow("drag from a word up a line: by words")
        << right << shift << 2 << QPoint(1, 5) << 0 << same << -1 << QPoint(7, 4) << "double"
        << "Select Word" << "beta gamma\nlast" << before;
    QTest::newRow("drag of Select and Copy Word: the words copied")
        << right << shift << 2 << beta << 0 << same << int(SelectAndCopyWord) << QPoint(12, 4)
        << "double" << "Select and Copy Word" << "beta gamma" << "beta gamma";
    QTest::newRow("drag down from a triple click: by lines")
        << left << none << 3 << beta << 5 << same << -1 << QPoint(0, 5) << "triple"
        << "Select Line" << plain + "last\n" << before;
    QTest::newRow("drag up from a triple click onto a wrapped line: all of it")
        << left << none << 3 << beta << 5 << same << -1 << QPoint(5, 2) << "triple"
        << "Select Line" << wrapped + plain << before;
}

void tst_SelectGestures::multiClicks()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(int, count);
    QFETCH(QPoint, cell);
    QFETCH(int, thirdAfter);
    QFETCH(QPoint, thirdCell);
    QFETCH(int, bound);
    QFETCH(QPoint, dragTo);
    QFETCH(QString, kind);
    QFETCH(QString, shown);
    QFETCH(QString, selection);
    QFETCH(QString, clipboard);
    using namespace TVRE::ActionCode;

    const auto window = newWindow();
    TerminalScreen *screen = window->screen();
    QTRY_VERIFY2(screen->columns() > 20, "the grid was not fitted to the view");
    // Words, so the wrapped line is no word: two rows and a bit of a third.
    QString wrappedLine;
    for (int word = 0; wrappedLine.size() < 2 * screen->columns() + 5; ++word)
        wrappedLine += QStringLiteral("w%1 ").arg(word);
    wrappedLine.chop(1);
    screen->write("first line here\r\n" + wrappedLine.toUtf8() + "\r\nalpha beta gamma\r\nlast");
    QCOMPARE(screen->text(4, 0, screen->columns()), QStringLiteral("alpha beta gamma"));

    const auto modifierKeys = Qt::KeyboardModifiers(modifiers);
    const auto mouseButton = Qt::MouseButton(button);
    if (bound >= 0 && count == 3) {
        // No free slot in the twelve defaults: a larger table, loaded as a file's would be,
        // with the Left button's single and double clicks as the defaults bind them.
        RecordingReader reader(
            streamOn("Mouse Actions", {group("MouseSettings", {integer("Max", 13)})}));
        QTest::ignoreMessage(QtDebugMsg, "MouseActionTool::load");
        window->tool()->load(&reader);
        QCOMPARE(window->tool()->storeAction(TVRE::SingleClick, 0, TVRE::LeftButton, Select),
                 int(Select));
        QCOMPARE(window->tool()->storeAction(TVRE::DoubleClick, 0, TVRE::LeftButton, MoveCursor),
                 int(MoveCursor));
    }
    if (bound >= 0) {
        const quint8 click = quint8(count);
        QCOMPARE(window->tool()->storeAction(click, TVRE::modifierBits(modifierKeys),
                                             TVRE::mouseButtonCode(mouseButton), qint8(bound)),
                 bound);
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const int after = thirdAfter == -1 ? interval : thirdAfter == -2 ? interval + 1 : thirdAfter;

    clicks(window->view(), mouseButton, modifierKeys, count, cell, after,
           thirdCell.isNull() ? cell : thirdCell, !dragTo.isNull());
    if (!dragTo.isNull())
        dragHeld(window->view(), mouseButton, modifierKeys, dragTo);

    const auto *event = window->findChild<QLabel *>(QStringLiteral("eventLabel"));
    QVERIFY(event);
    QVERIFY2(event->text().endsWith(QLatin1Char(' ') + kind + QStringLiteral(" click:")),
             qPrintable(event->text()));
    QCOMPARE(window->shownAction(), shown);
    selection.replace(QStringLiteral("%W"), wrappedLine);
    QCOMPARE(window->actions()->selectedText(), selection);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QClipboard *system = QGuiApplication::clipboard();
    if (system->supportsSelection() && !selection.isEmpty())
        QCOMPARE(system->text(QClipboard::Selection), selection);
}

// Control+Shift+Up and Down bring each marked prompt to the top of the view in turn, through
// the scrollback, and stop at the last one either way.
void tst_SelectGestures::promptNavigation()
{
    const auto window = newWindow();
    TerminalScreen *screen = window->screen();
    TerminalView *view = window->view();
    QTRY_VERIFY2(screen->columns() > 20, "the grid was not fitted to the view");
    screen->write(markedSession());
    const QList<qint64> prompts = {0, OutputLines + 1, 2 * (OutputLines + 1), 3 * (OutputLines + 1)};
    QCOMPARE(screen->linesScrolledOff() + screen->cursor().y(), prompts.last());
    QVERIFY2(screen->rows() < OutputLines, "the output fits on the screen: no scrollback");
    const auto top = [&] { return screen->linesScrolledOff() - view->scrollOffset(); };

    QList<qint64> upward;
    for (int step = 0; step < 6; ++step) {
        QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        upward << top();
    }
    QList<qint64> expected;
    for (int i = int(prompts.size()) - 1; i >= 0; --i) {
        if (prompts.at(i) < screen->linesScrolledOff())
            expected << prompts.at(i);
    }
    while (expected.size() < upward.size())
        expected << expected.last();
    QCOMPARE(upward, expected);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("No prompt above"));

    QList<qint64> downward;
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
        downward << top();
    }
    // The last prompts are on the screen: the view stops at the bottom.
    const qint64 bottom = screen->linesScrolledOff();
    expected = {prompts.at(1), prompts.at(2), qMin(prompts.at(3), bottom), bottom};
    QCOMPARE(downward, expected);
    QCOMPARE(view->scrollOffset(), 0);
    // Nothing of it reached the program's screen.
    QCOMPARE(screen->linesScrolledOff() + screen->cursor().y(), prompts.last());
}

// Edit > Select Last Output selects the last command's output, and shows it when it is out
// of view; without marks it says so and selects nothing.
void tst_SelectGestures::selectLastOutput()
{
    const auto window = newWindow();
    TerminalScreen *screen = window->screen();
    TerminalView *view = window->view();
    QTRY_VERIFY2(screen->columns() > 20, "the grid was not fitted to the view");
    QAction *select = command(window.get(), QStringLiteral("Select Last &Output"));
    QVERIFY(select);

    screen->write("$ ls\r\nplain output\r\n$ ");
    select->trigger();
    QCOMPARE(window->actions()->selectedText(), QString());
    QVERIFY2(window->statusBar()->currentMessage().startsWith(QStringLiteral("No command output")),
             qPrintable(window->statusBar()->currentMessage()));

    screen->write("\r\n" + markedSession());
    view->scrollBy(screen->scrollbackLines());
    select->trigger();
    QString output;
    for (int line = 0; line < OutputLines; ++line)
        output += QStringLiteral("out 2 %1\n").arg(line);
    QCOMPARE(window->actions()->selectedText(), output);
    QClipboard *system = QGuiApplication::clipboard();
    if (system->supportsSelection())
        QCOMPARE(system->text(QClipboard::Selection), output);
    const qint64 start = screen->selection().start().line;
    const qint64 top = screen->linesScrolledOff() - view->scrollOffset();
    QVERIFY2(start >= top && start < top + screen->rows(), "the output is not in view");
}

QTEST_MAIN(tst_SelectGestures)
#include "tst_selectgestures.moc"
