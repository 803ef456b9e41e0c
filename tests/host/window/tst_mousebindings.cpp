/*
 * Checks the window that lists the tool's mouse bindings, and its click pad, through a real host
 * window with the plugin loaded. Each test builds its own window on a fresh scratch folder,
 * optionally changes the override modifier or the tool's bindings, and then reads back what the
 * overview shows. The list is read as tree rows: button, click and modifiers in columns 0 to 2,
 * the action in column 3, the hints in column 4. The pad is driven with synthetic mouse events and
 * judged by its text. The last test checks only where the overview opens.
 */
#include "settingsfiletest.h"
#include "windowtestsupport.h"

#include "pluginlink/bindinghints.h"
#include "window/clickpad.h"
#include "window/hostwindow.h"
#include "window/mousebindingswindow.h"
#include "terminal/terminalscreen.h"
#include "toolinterface.h"

#include <QAction>
#include <QMouseEvent>
#include <QScreen>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

using namespace RowCodes;
using BindingHints::CommonClickSendsText;
using BindingHints::FirstClickSendsText;
using BindingHints::NotPerformed;
using BindingHints::ToProgram;
constexpr int Triple = TVRE::TripleClick;

// What a window system delivers for one, two or three clicks in a row.
void clickPad(ClickPad *pad, int clicks, Qt::MouseButton button, Qt::KeyboardModifiers held)
{
    const QPointF at(pad->width() / 2, pad->height() / 2);
    // sendEvent delivers synchronously, so the event can live on the stack and the pad has handled
    // it when this returns. buttons is the state after the event: the button itself for a press,
    // none for a release.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, QPointF(pad->mapToGlobal(at.toPoint())), button, buttons, held);
        QApplication::sendEvent(pad, &event);
    };
    for (int click = 1; click <= clicks; ++click) {
        // Only the second press has the double click type. Three clicks are sent as press,
        // release, double click, release, press, release, so a triple click has no event type of
        // its own to be known by.
        send(click == 2 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, button);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

// The row of the overview's list for an event, or null.
QTreeWidgetItem *listed(QTreeWidget *tree, const QString &button, const QString &click,
                        const QString &modifiers)
{
    // Matches by the shown texts rather than by position, so callers do not depend on the order of
    // the rows. The first match wins.
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = tree->topLevelItem(row);
        if (item->text(0) == button && item->text(1) == click && item->text(2) == modifiers)
            return item;
    }
    return nullptr;
}

} // namespace

// View > Mouse Bindings on the real plugin's tool: what it lists and marks, and what its click
// pad says a click does.
class tst_MouseBindings : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void listsEveryBinding_data();
    void listsEveryBinding();
    void followsTheTool();
    void padNamesTheAction_data();
    void padNamesTheAction();
    void opensOverItsWindow_data();
    void opensOverItsWindow();

private:
    std::unique_ptr<HostWindow> newWindow(int features = TVRE::AllHostFeatures);
};

void tst_MouseBindings::initTestCase()
{
    // Runs once, before any test; when the plugin does not load, QtTest runs none of the tests.
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_MouseBindings::init()
{
    // QtTest calls this before each data row as well as each test, so a settings file written by
    // one does not reach the next.
    QVERIFY2(newScratch(), "no temporary folder");
}

std::unique_ptr<HostWindow> tst_MouseBindings::newWindow(int features)
{
    TerminalOptions terminal;
    // A program that stays alive and writes nothing, so the screen and its mouse mode change only
    // as the tests write to it. exec puts sleep in the shell's place instead of leaving it a
    // child.
    terminal.program = PtyProgram::shellCommand("exec sleep 600");
    auto window = std::make_unique<HostWindow>(plugin, settingsPath, features, terminal);
    window->show();
    // Only a warning: QVERIFY returns without a value on failure, which a function with a result
    // cannot do. The test goes on with the window as it is.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

void tst_MouseBindings::listsEveryBinding_data()
{
    QTest::addColumn<int>("features");
    QTest::addColumn<int>("overrideBit");
    QTest::addColumn<QList<int>>("hints"); // for the defaults in their table's order

    const int programs = ToProgram;
    const int pastes = ToProgram | CommonClickSendsText;
    // Entries 1, 3, 9 and 10 lack ToProgram, as these bindings hold Shift and so stay with the
    // host. With Control as the override the entries without it are 2, 3 and 10, and with no
    // override there are none.
    QTest::newRow("Shift, the default override")
        << int(TVRE::AllHostFeatures) << Shift
        << QList<int>{programs, 0, pastes, 0, pastes, pastes, programs, pastes, programs, 0, 0,
                      programs};
    QTest::newRow("Control override")
        << int(TVRE::AllHostFeatures) << Control
        << QList<int>{programs, programs, CommonClickSendsText, 0, pastes, pastes, programs,
                      pastes, programs, programs, 0, programs};
    QTest::newRow("no override")
        << int(TVRE::AllHostFeatures) << 0
        << QList<int>{programs, programs, pastes, programs, pastes, pastes, programs, pastes,
                      programs, programs, programs, programs};
    const int notDone = NotPerformed;
    // NotPerformed is added to the other hints and does not replace them: entry 2 keeps both of
    // its bits and gains this one, while entry 3, which is 0 under Shift with all features,
    // becomes NotPerformed alone.
    QTest::newRow("a host without input actions or cursor select")
        << 0 << Shift
        << QList<int>{programs, 0, pastes | notDone, notDone, pastes | notDone, pastes | notDone,
                      programs, pastes | notDone, programs | notDone, 0, 0, programs};
}

// The twelve defaults, asked of the tool, each with the hints for the window's features and
// the override modifier chosen, which the open overview follows.
void tst_MouseBindings::listsEveryBinding()
{
    QFETCH(int, features);
    QFETCH(int, overrideBit);
    QFETCH(QList<int>, hints);
    const auto window = newWindow(features);
    window->mouseBindingsAction()->trigger();
    MouseBindingsWindow *overview = window->mouseBindings();
    QVERIFY(overview->isVisible());
    // Set after the overview is open, so the checks below also prove that an open list is
    // refreshed. Set before, they would prove only its first filling.
    window->setOverrideModifier(quint8(overrideBit));
    QTreeWidget *tree = overview->bindingTree();
    const Bindings defaults = defaultBindings();
    // With the equal count, finding each default below also means that no further row is listed.
    QCOMPARE(tree->topLevelItemCount(), defaults.size());
    for (int index = 0; index < defaults.size(); ++index) {
        const Binding &binding = defaults.at(index);
        QTreeWidgetItem *item = listed(tree, HostCodes::buttonName(quint8(binding.button)),
                                       HostCodes::clickName(quint8(binding.click)),
                                       HostCodes::modifierName(quint8(binding.modifiers)));
        // Must come before the item is used, since listed() returns null when there is no such
        // row.
        QVERIFY2(item, qPrintable(QStringLiteral("default %1 not listed").arg(index)));
        QCOMPARE(item->text(3), HostCodes::actionText(binding.action));
        // The bits are compared apart from their text, so a wrong hint can be told from wrong
        // wording.
        QCOMPARE(item->data(4, Qt::UserRole).toInt(), hints.at(index));
        QCOMPARE(item->text(4),
                 BindingHints::hintTexts(hints.at(index), quint8(overrideBit))
                     .join(QStringLiteral("; ")));
    }
}

// What the tool answers is listed, a triple click's binding among them: bindings loaded from
// the settings file, one stored since once the tool says its settings changed, and the defaults
// again after a reset.
void tst_MouseBindings::followsTheTool()
{
    // The defaults and two more: Select Word on a Middle double click (0xb80) and Copy on a
    // Shift+Left triple click (0xc21), in a table with room for them.
    QByteArray pairs;
    // Starts from the defaults because the file's table is what the tool loads: the list is
    // expected to hold these twelve and the two added below, 14 in all.
    for (const StoredBinding &stored : defaultTable())
        pairs += "<element name=\"ID\" value=\"" + QByteArray::number(stored.key)
                 + "\"/><element name=\"Act\" value=\""
                 + QByteArray::number(stored.binding.action) + "\"/>";
    // The file holds decimal numbers: 2944 is 0xb80 and 3105 is 0xc21.
    pairs += "<element name=\"ID\" value=\"2944\"/><element name=\"Act\" value=\"7\"/>"
             "<element name=\"ID\" value=\"3105\"/><element name=\"Act\" value=\"3\"/>";
    QVERIFY(HostTest::writeFile(settingsPath,
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings version=\"1\">"
                                "<element name=\"Mouse Actions\"><element name=\"MouseSettings\">"
                                "<element name=\"Max\" value=\"16\"/>"
                                + pairs + "</element></element></settings>"));
    // The file has to be written before this, as the window is given its path on construction.
    const auto window = newWindow();
    MouseBindingsWindow *overview = window->mouseBindings();
    QTreeWidget *tree = overview->bindingTree();
    // The overview is never opened in this test: its list is expected to be filled and kept
    // current all the same.
    QCOMPARE(tree->topLevelItemCount(), 14);
    QTreeWidgetItem *middle = listed(tree, QStringLiteral("Middle"), QStringLiteral("double"),
                                     QStringLiteral("-"));
    QVERIFY(middle);
    QCOMPARE(middle->text(3), QStringLiteral("Select Word"));
    // A Middle single click pastes by default, and a double click begins with a single one, so
    // text is sent before Select Word is done.
    QCOMPARE(middle->data(4, Qt::UserRole).toInt(), ToProgram | FirstClickSendsText);
    QTreeWidgetItem *triple = listed(tree, QStringLiteral("Left"), QStringLiteral("triple"),
                                     QStringLiteral("Shift"));
    QVERIFY(triple);
    QCOMPARE(triple->text(3), QStringLiteral("Copy"));

    // The Middle click selects now: its double click no longer pastes first.
    QCOMPARE(window->tool()->storeAction(Single, 0, Middle, TVRE::ActionCode::Select),
             int(TVRE::ActionCode::Select));
    // The action was stored in the tool directly, past the window, so the window has to be told
    // before the list is read again.
    window->settingsChanged();
    // Looked up anew, because a refresh may replace the rows and leave the earlier pointer
    // dangling.
    middle = listed(tree, QStringLiteral("Middle"), QStringLiteral("double"), QStringLiteral("-"));
    QVERIFY(middle);
    QCOMPARE(middle->data(4, Qt::UserRole).toInt(), ToProgram);
    window->resetToDefaults();
    QCOMPARE(tree->topLevelItemCount(), 12);
}

void tst_MouseBindings::padNamesTheAction_data()
{
    QTest::addColumn<int>("overrideBit");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("button"); // Qt's
    QTest::addColumn<int>("modifiers"); // Qt's
    // Holds the click and its action in one string, parted by the first colon; padNamesTheAction()
    // splits it.
    QTest::addColumn<QString>("here");
    QTest::addColumn<QString>("withProgram");

    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    const int middle = Qt::MiddleButton;
    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const QString program = QStringLiteral("the program gets it");
    const auto row = [](const char *name, int overrideBit, int clicks, int button, int modifiers,
                        const QString &here, const QString &withProgram) {
        QTest::newRow(name) << overrideBit << clicks << button << modifiers << here
                            << withProgram;
    };
    // The twelve defaults.
    row("Left: Select", Shift, 1, left, 0, "Left single click: Select", program);
    // With Shift as the override, Shift is taken off before the lookup while a program has the
    // mouse: Shift+Left becomes Left, which selects. A click without the override goes to the
    // program.
    row("Shift+Left: Extend Selection", Shift, 1, left, shift,
        "Shift+Left single click: Extend Selection", "looked up as Left single click: Select");
    row("Control+Left: Paste", Shift, 1, left, control, "Control+Left single click: Paste",
        program);
    row("Shift+Control+Left: Copy Paste", Shift, 1, left, shift | control,
        "Shift+Control+Left single click: Copy Paste",
        "looked up as Control+Left single click: Paste");
    row("Left double: Move Cursor", Shift, 2, left, 0, "Left double click: Move Cursor",
        program);
    row("Middle: Paste", Shift, 1, middle, 0, "Middle single click: Paste", program);
    row("Right: Copy", Shift, 1, right, 0, "Right single click: Copy", program);
    row("Alt+Right: Send CR", Shift, 1, right, alt, "Alt+Right single click: Send CR", program);
    row("Right double: Cursor Select", Shift, 2, right, 0, "Right double click: Cursor Select",
        program);
    row("Shift+Right double: Select Word", Shift, 2, right, shift,
        "Shift+Right double click: Select Word",
        "looked up as Right double click: Cursor Select");
    // Only the override is taken off: Shift+Control+Right becomes Control+Right, whose double
    // click is unbound, so the answer is "nothing" and not the plain Right button's action.
    row("Shift+Control+Right double: Select Line", Shift, 2, right, shift | control,
        "Shift+Control+Right double click: Select Line",
        "looked up as Control+Right double click: nothing");
    row("Alt+Left: Select Rect", Shift, 1, left, alt, "Alt+Left single click: Select Rect",
        program);
    // Beyond the defaults.
    row("Control+Middle: unbound", Shift, 1, middle, control, "Control+Middle single click: nothing",
        program);
    row("Left triple: the host's Select Line", Shift, 3, left, 0,
        "Left triple click: Select Line (the host's own: the tool has none)", program);
    row("Shift+Left triple: the host's Select Line either way", Shift, 3, left, shift,
        "Shift+Left triple click: Select Line (the host's own: the tool has none)",
        "looked up as Left triple click: Select Line (the host's own: the tool has none)");
    row("Back button: no bindings", Shift, 1, Qt::BackButton, 0, "Other button single click: nothing",
        program);
    // The override modifier chosen.
    row("Control override: Control+Left selects with the program's mouse", Control, 1, left,
        control, "Control+Left single click: Paste", "looked up as Left single click: Select");
    row("Control override: Shift+Left goes to the program", Control, 1, left, shift,
        "Shift+Left single click: Extend Selection", program);
    // The reverse case: unbound as clicked, but bound once Alt is taken off.
    row("Alt override: Alt+Right double is Right double", Alt, 2, right, alt,
        "Alt+Right double click: nothing", "looked up as Right double click: Cursor Select");
    row("no override: Shift+Left goes to the program", 0, 1, left, shift,
        "Shift+Left single click: Extend Selection", program);
}

// A click in the pad names what it does here, with the tool's bindings, and while a program has
// the mouse; "(now)" marks which of the two this window's terminal does now.
void tst_MouseBindings::padNamesTheAction()
{
    QFETCH(int, overrideBit);
    QFETCH(int, clicks);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(QString, here);
    QFETCH(QString, withProgram);
    const auto window = newWindow();
    window->setOverrideModifier(quint8(overrideBit));
    window->mouseBindingsAction()->trigger();
    MouseBindingsWindow *overview = window->mouseBindings();
    clickPad(overview->clickPad(), clicks, Qt::MouseButton(button),
             Qt::KeyboardModifiers(modifiers));
    const QString click = here.section(QLatin1Char(':'), 0, 0);
    // Takes everything after the first ": ", since an action may hold another one, as in "Select
    // Line (the host's own: the tool has none)".
    const QString action = here.section(QStringLiteral(": "), 1);
    QCOMPARE(overview->padText(), QStringLiteral("%1:\nhere: %2 (now)\nwhile a program has the "
                                                 "mouse: %3")
                                      .arg(click, action, withProgram));
    // Once the program takes the mouse, the pad's second answer is the one that holds now.
    window->screen()->write("\x1b[?1000h");
    // Mode 1000 is the terminal sequence by which a program asks for mouse reports. It is written
    // to the screen as if the program had sent it, and the second click must wait until it has
    // taken effect.
    QTRY_VERIFY(window->screen()->mouseReporting());
    clickPad(overview->clickPad(), clicks, Qt::MouseButton(button),
             Qt::KeyboardModifiers(modifiers));
    QCOMPARE(overview->padText(), QStringLiteral("%1:\nhere: %2\nwhile a program has the "
                                                 "mouse: %3 (now)")
                                      .arg(click, action, withProgram));
}

void tst_MouseBindings::opensOverItsWindow_data()
{
    QTest::addColumn<QPoint>("hostAt"); // where the host window's frame is moved, on the screen
    QTest::addColumn<bool>("centred");  // else kept on the screen

    QTest::newRow("left") << QPoint(30, 40) << true;
    QTest::newRow("right") << QPoint(200, 120) << true;
    QTest::newRow("past the screen's bottom right corner: kept on it") << QPoint(10000, 10000)
                                                                        << false;
}

// The first time it opens over the middle of its window, as a dialog does, and inside the
// screen; closed and opened again, it is where it was left.
void tst_MouseBindings::opensOverItsWindow()
{
    QFETCH(QPoint, hostAt);
    QFETCH(bool, centred);
    const auto window = newWindow();
    // Qualified because HostWindow has a screen() of its own, the terminal's, which hides
    // QWidget's.
    const QRect room = window->QWidget::screen()->availableGeometry();
    // Half the screen for the window and a quarter for the overview leave room to centre one over
    // the other. On 1600 by 1200, a window at 200,120 is 800 by 600, and a 400 by 300 overview
    // lands near 400,270, frames aside.
    window->resize(room.width() / 2, room.height() / 2);
    window->move(hostAt);
    // A window system may move the window later than asked. Opening the overview before that would
    // centre it on the old place.
    QTRY_COMPARE(window->frameGeometry().topLeft(), hostAt);
    MouseBindingsWindow *overview = window->mouseBindings();
    // Sized before it is first shown, so that its placing can reckon with the final size.
    overview->resize(room.width() / 4, room.height() / 4);
    window->mouseBindingsAction()->trigger();
    QVERIFY(overview->isVisible());
    const QRect placed = overview->frameGeometry();
    QVERIFY2(room.contains(placed),
             qPrintable(QStringLiteral("at %1,%2").arg(placed.x()).arg(placed.y())));
    // A window moved past the corner would put the overview outside the screen, so it is expected
    // flush with the corner of the available area and no further in.
    if (centred)
        QCOMPARE(placed.center(), window->frameGeometry().center());
    else
        QCOMPARE(placed.bottomRight(), room.bottomRight());

    overview->close();
    // A spot near the corner that neither centring nor keeping it on the screen would give, so a
    // second placing on reopening would show.
    const QPoint left = room.topLeft() + QPoint(5, 7);
    overview->move(left);
    window->mouseBindingsAction()->trigger();
    QVERIFY(overview->isVisible());
    QCOMPARE(overview->frameGeometry().topLeft(), left);
}

// Supplies main() with a QApplication, which the widgets need. The moc include below is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_MouseBindings)
#include "tst_mousebindings.moc"
