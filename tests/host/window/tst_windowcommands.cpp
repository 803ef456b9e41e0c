#include "settingsfiletest.h"
#include "windowtestsupport.h"

#include "window/actionexecutor.h"
#include "window/hostwindow.h"
#include "pluginlink/pluginconnection.h"
#include "pty/ptysession.h"
#include "window/senttohostlog.h"
#include "settings/settingsstore.h"
#include "terminal/terminalscreen.h"
#include "terminal/terminalselection.h"
#include "window/terminalview.h"
#include "window/windowsettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(SettingsNode)
Q_DECLARE_METATYPE(WindowSettings)

namespace {

void moveHeld(QWidget *target, const QPoint &position)
{
    QMouseEvent move(QEvent::MouseMove, position, target->mapToGlobal(position), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

SettingsNode node(const QByteArray &name, std::optional<qint32> value = std::nullopt,
                  const QList<SettingsNode> &children = {})
{
    SettingsNode made;
    made.name = name;
    made.hasValue = value.has_value();
    made.value = value.value_or(0);
    made.children = children;
    return made;
}

SettingsNode rootWith(const QList<SettingsNode> &hostChildren)
{
    return node("settings", std::nullopt, {node("Mouse Actions"),
                                           node(WindowSettings::ElementName, std::nullopt,
                                                hostChildren)});
}

WindowSettings settings(const QString &family, int size, bool pasteClipboard,
                        bool programClipboard = true, bool askBeforeClosing = true)
{
    WindowSettings made;
    made.askBeforeClosing = askBeforeClosing;
    made.fontFamily = family;
    made.fontSize = size;
    made.pasteClipboard = pasteClipboard;
    made.programClipboard = programClipboard;
    return made;
}

} // namespace

// The window's menus and keys, and what it keeps of them in the settings file.
class tst_WindowCommands : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void windowSettings_data();
    void windowSettings();
    void resetAsksFirst_data();
    void resetAsksFirst();
    void fontKeys();
    void logHiddenUnlessAsked();
    void logShowsNoText();
    void copyAndPasteKeys();
    void scrollKeys_data();
    void scrollKeys();
    void dragPastTheTop();
    void clickToProgramIsShown();
    void programSetsClipboard_data();
    void programSetsClipboard();
    void askBeforeClosingKept();
    void overrideModifierKept();
    void mouseOwnerAndMessageFit_data();
    void mouseOwnerAndMessageFit();
    void newWindowKey();

private:
    std::unique_ptr<HostWindow> newWindow(const QByteArray &command, bool showLog = false);
    QString received() const { return QString::fromUtf8(QByteArray::fromHex(HostTest::readFile(probeOut))); }
    QByteArray probeCommand() const
    {
        return "'" + HostTest::probeExecutable().toLocal8Bit() + "' '" + probeOut.toLocal8Bit() + "'";
    }

    QString probeOut;
};

void tst_WindowCommands::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_WindowCommands::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
    probeOut = scratch->filePath(QStringLiteral("probe"));
}

std::unique_ptr<HostWindow> tst_WindowCommands::newWindow(const QByteArray &command, bool showLog)
{
    TerminalOptions terminal;
    terminal.program = PtyProgram::shellCommand(command);
    terminal.showLog = showLog;
    auto window = std::make_unique<HostWindow>(plugin, settingsPath, TVRE::AllHostFeatures, terminal);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

void tst_WindowCommands::windowSettings_data()
{
    QTest::addColumn<SettingsNode>("root");
    QTest::addColumn<WindowSettings>("expected");
    const SettingsNode family = node("Mono Face");
    QTest::newRow("no element: the defaults") << node("settings") << WindowSettings();
    QTest::newRow("a font and the clipboard for Paste")
        << rootWith({node("Font", 13, {family}), node("Paste", 1)})
        << settings(QStringLiteral("Mono Face"), 13, true);
    QTest::newRow("a family in UTF-8")
        << rootWith({node("Font", 9, {node("Caf\xc3\xa9 Mono")})})
        << settings(QStringLiteral("Caf\u00e9 Mono"), 9, false);
    QTest::newRow("a size out of range: the default font")
        << rootWith({node("Font", 5000, {family}), node("Paste", 1)})
        << settings(QString(), 0, true);
    QTest::newRow("a font without a family: the default font")
        << rootWith({node("Font", 12)}) << WindowSettings();
    QTest::newRow("a font of two families: the default font")
        << rootWith({node("Font", 12, {family, family})}) << WindowSettings();
    QTest::newRow("Paste with no value: the primary selection")
        << rootWith({node("Paste")}) << WindowSettings();
    QTest::newRow("programs may not set the clipboard")
        << rootWith({node("Paste", 1), node("Program Clipboard", 0)})
        << settings(QString(), 0, true, false);
    QTest::newRow("programs may set the clipboard")
        << rootWith({node("Program Clipboard", 1)}) << WindowSettings();
    QTest::newRow("program clipboard of a damaged value: not allowed")
        << rootWith({node("Program Clipboard", 7)}) << settings(QString(), 0, false, false);
    QTest::newRow("program clipboard with no value: allowed")
        << rootWith({node("Program Clipboard")}) << WindowSettings();
    QTest::newRow("closing does not ask")
        << rootWith({node("Ask Before Closing", 0)}) << settings(QString(), 0, false, true, false);
    QTest::newRow("closing asks")
        << rootWith({node("Ask Before Closing", 1)}) << WindowSettings();
    QTest::newRow("ask before closing of a damaged value: asks")
        << rootWith({node("Ask Before Closing", 7)}) << WindowSettings();
    QTest::newRow("ask before closing with no value: asks")
        << rootWith({node("Ask Before Closing")}) << WindowSettings();
    const auto overriding = [](quint8 bit) {
        WindowSettings made;
        made.overrideModifier = bit;
        return made;
    };
    QTest::newRow("override modifier Control")
        << rootWith({node("Override Modifier", 2)}) << overriding(TVRE::ControlBit);
    QTest::newRow("override modifier Alt")
        << rootWith({node("Override Modifier", 4)}) << overriding(TVRE::AltBit);
    QTest::newRow("no override modifier")
        << rootWith({node("Override Modifier", 0)}) << overriding(0);
    QTest::newRow("override modifier Shift") << rootWith({node("Override Modifier", 1)})
                                             << WindowSettings();
    QTest::newRow("override modifier of two bits: Shift")
        << rootWith({node("Override Modifier", 3)}) << WindowSettings();
    QTest::newRow("override modifier of Meta's bit: Shift")
        << rootWith({node("Override Modifier", 8)}) << WindowSettings();
    QTest::newRow("override modifier negative: Shift")
        << rootWith({node("Override Modifier", -2)}) << WindowSettings();
    QTest::newRow("override modifier with no value: Shift")
        << rootWith({node("Override Modifier")}) << WindowSettings();
    WindowSettings noLinkClicks;
    noLinkClicks.clickOpensLinks = false;
    QTest::newRow("Control+click runs its binding on links")
        << rootWith({node("Click Opens Links", 0)}) << noLinkClicks;
    QTest::newRow("Control+click opens links")
        << rootWith({node("Click Opens Links", 1)}) << WindowSettings();
    QTest::newRow("click opens links of a damaged value: opens")
        << rootWith({node("Click Opens Links", 7)}) << WindowSettings();
    QTest::newRow("click opens links with no value: opens")
        << rootWith({node("Click Opens Links")}) << WindowSettings();
}

void tst_WindowCommands::windowSettings()
{
    QFETCH(SettingsNode, root);
    QFETCH(WindowSettings, expected);
    const WindowSettings read = WindowSettings::read(root);
    QVERIFY(read == expected);
    QVERIFY(WindowSettings::read(read.written()) == read);
}

void tst_WindowCommands::resetAsksFirst_data()
{
    QTest::addColumn<int>("answer"); // a QMessageBox::StandardButton
    QTest::newRow("Cancel: nothing changes") << int(QMessageBox::Cancel);
    QTest::newRow("Reset: the defaults, saved") << int(QMessageBox::Reset);
}

void tst_WindowCommands::resetAsksFirst()
{
    QFETCH(int, answer);
    const auto window = newWindow("exec sleep 600");
    const int before = window->tool()->actionForEvent(TVRE::SingleClick, 0, TVRE::MiddleButton);
    window->tool()->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton, TVRE::ActionCode::SendCr);
    window->resetAction()->trigger();
    auto *question = window->findChild<QMessageBox *>(QStringLiteral("resetQuestion"));
    QVERIFY2(question && question->isVisible(), "no question before the reset");
    QVERIFY(QFile::exists(settingsPath) == false);
    question->button(QMessageBox::StandardButton(answer))->click();
    const bool reset = answer == QMessageBox::Reset;
    QCOMPARE(window->tool()->actionForEvent(TVRE::SingleClick, 0, TVRE::MiddleButton),
             reset ? before : int(TVRE::ActionCode::SendCr));
    QTRY_COMPARE(QFile::exists(settingsPath), reset);
}

// Control+= and Control+- step the size, Control+0 brings the default back, and the size
// chosen is the next window's.
void tst_WindowCommands::fontKeys()
{
    int chosen = 0;
    int standard = 0;
    {
        const auto window = newWindow("exec sleep 600");
        TerminalView *view = window->view();
        standard = window->fontSize();
        const QSize cell = view->cellSize();
        QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(window->fontSize(), standard + 2);
        QVERIFY(view->cellSize().height() > cell.height());
        QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(window->fontSize(), standard + 1);
        QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(window->fontSize(), standard);
        QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
        chosen = window->fontSize();
    }
    SettingsStore store(settingsPath);
    QVERIFY2(store.read(SettingsStore::BadFile::Leave), qPrintable(store.problem()));
    QCOMPARE(WindowSettings::read(store.root()).fontSize, chosen);
    const auto next = newWindow("exec sleep 600");
    QCOMPARE(next->fontSize(), chosen);
    QCOMPARE(chosen, standard + 1);
}

void tst_WindowCommands::logHiddenUnlessAsked()
{
    const auto window = newWindow("exec sleep 600");
    auto *box = window->findChild<QGroupBox *>();
    QVERIFY(box && box->isAncestorOf(window->sentLog()));
    QVERIFY(!box->isVisible());
    window->logAction()->trigger();
    QVERIFY(box->isVisible());
    const auto asked = newWindow("exec sleep 600", true);
    QVERIFY(asked->sentLog()->isVisible());
    QVERIFY(asked->logAction()->isChecked());
}

// A pasted password must not show: the log says how many bytes of which kind, never which.
void tst_WindowCommands::logShowsNoText()
{
    const auto window = newWindow(probeCommand(), true);
    QTRY_VERIFY(window->screen()->text(4, 0, 6) == QLatin1String("ready>"));
    QGuiApplication::clipboard()->setText(QStringLiteral("hunter2\n"));
    QTest::keyClick(window->view(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(received(), QStringLiteral("hunter2\r"));
    const QString shown = window->sentLog()->toPlainText();
    QVERIFY2(!shown.contains(QLatin1String("hunter")), qPrintable(shown));
    QCOMPARE(shown, QStringLiteral("Paste: 8 bytes: 7 of text, 1 control"));
}

void tst_WindowCommands::copyAndPasteKeys()
{
    const auto window = newWindow(probeCommand());
    QTRY_VERIFY(window->screen()->text(4, 0, 6) == QLatin1String("ready>"));
    const qint64 top = window->screen()->linesScrolledOff();
    window->screen()->setSelection(
        TerminalSelection(TerminalSelection::Mode::Stream, {top + 0, 0}, {top + 0, 5}));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window->view(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("total"));
    QTest::keyClick(window->view(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(received(), QStringLiteral("total"));
    // Shift+Insert is the primary selection's, where there is one.
    QTest::keyClick(window->view(), Qt::Key_Insert, Qt::ShiftModifier);
    if (QGuiApplication::clipboard()->supportsSelection())
        QTRY_COMPARE(received(), QStringLiteral("totaltotal"));
    else
        QCOMPARE(window->statusBar()->currentMessage(),
                 QStringLiteral("This system has no primary selection"));
}

void tst_WindowCommands::scrollKeys_data()
{
    QTest::addColumn<QByteArray>("output"); // written to the screen once the probe is ready
    QTest::addColumn<QString>("belowScrollback"); // the first line of the screen, scrolled back

    QTest::newRow("primary screen")
        << QByteArray("\x1b[Hprimary screen") << QStringLiteral("primary screen");
    // As in xterm, whose alternate screen has no scrollback of its own.
    QTest::newRow("alternate screen: the primary's scrollback above it")
        << QByteArray("\x1b[?1049h\x1b[Hfull screen") << QStringLiteral("full screen");
}

// Shift with Page Up, Page Down, Home and End scroll the scrollback and reach no program.
void tst_WindowCommands::scrollKeys()
{
    QFETCH(QByteArray, output);
    QFETCH(QString, belowScrollback);
    const auto window = newWindow("seq 1 200; exec " + probeCommand());
    TerminalScreen *screen = window->screen();
    QTRY_VERIFY(screen->scrollbackLines() >= 180);
    QTRY_VERIFY(screen->text(screen->cursor().y(), 0, 6) == QLatin1String("ready>"));
    screen->write(output);
    TerminalView *view = window->view();
    const int page = screen->rows() - 1;
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
    QCOMPARE(view->scrollOffset(), page);
    const auto shown = [&](int row) {
        const TerminalHit hit = view->hitAt(view->cellRect(QPoint(0, row - page)).center());
        return screen->text(int(hit.line - screen->linesScrolledOff()), 0, screen->columns());
    };
    const QString lastOfScrollback = screen->text(-1, 0, screen->columns());
    QCOMPARE(shown(page - 1), lastOfScrollback);
    QCOMPARE(shown(page), belowScrollback);
    QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(view->scrollOffset(), page);
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(view->scrollOffset(), window->screen()->scrollbackLines());
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(view->scrollOffset(), 0);
    window->session()->write(QByteArray("."));
    QTRY_COMPARE(received(), QStringLiteral("."));
}

// A selection dragged past the top scrolls the scrollback under it and grows past the screen.
void tst_WindowCommands::dragPastTheTop()
{
    const auto window = newWindow("seq 1 200; exec sleep 600");
    TerminalScreen *screen = window->screen();
    QTRY_VERIFY(screen->scrollbackLines() >= 170);
    TerminalView *view = window->view();
    QWidget *target = view->viewport();
    const QPoint start = HostTest::pointAt(view, QPoint(0, 2));
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, start);
    moveHeld(target, QPoint(start.x(), -3 * view->cellSize().height()));
    QTRY_VERIFY(view->scrollOffset() >= screen->rows());
    QTRY_VERIFY(window->actions()->selectedText().count(QLatin1Char('\n')) > screen->rows());
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier,
                        QPoint(start.x(), -3 * view->cellSize().height()));
    const QString selected = window->actions()->selectedText();
    // From the line dragged to down to the third line of the screen, where the press was.
    QVERIFY2(selected.endsWith(screen->text(1, 0, screen->columns()).trimmed() + QLatin1Char('\n')),
             qPrintable(selected.right(40)));
}

// While the program has the mouse, the status bar says a click went to it, not what the
// last binding was.
void tst_WindowCommands::clickToProgramIsShown()
{
    const auto window = newWindow("'" + HostTest::probeExecutable().toLocal8Bit() + "' '"
                                  + probeOut.toLocal8Bit() + "' mouse");
    QTRY_VERIFY(window->screen()->mouseReporting());
    QTest::mouseClick(window->view()->viewport(), Qt::RightButton, Qt::NoModifier,
                      HostTest::pointAt(window->view(), QPoint(2, 2)));
    QCOMPARE(window->shownAction(), QStringLiteral("to the program"));
    QTest::mouseClick(window->view()->viewport(), Qt::RightButton, Qt::ShiftModifier,
                      HostTest::pointAt(window->view(), QPoint(2, 2)));
    QCOMPARE(window->shownAction(), QStringLiteral("Copy"));
}

void tst_WindowCommands::programSetsClipboard_data()
{
    QTest::addColumn<QByteArray>("names"); // OSC 52's Pc
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed"); // View > Allow Programs to Set the Clipboard
    QTest::addColumn<bool>("toClipboard");
    QTest::addColumn<bool>("toPrimary");
    // Eight characters, nine UTF-16 units.
    const QString text = QStringLiteral("caf\u00e9 \u2713 \U0001F600");
    QTest::newRow("c: the clipboard") << QByteArray("c") << text << true << true << false;
    QTest::newRow("cp: both") << QByteArray("cp") << text << true << true << true;
    QTest::newRow("p: the primary selection alone") << QByteArray("p") << text << true << false
                                                    << true;
    QTest::newRow("empty data: cleared") << QByteArray("c") << QString() << true << true << false;
    QTest::newRow("not allowed: nothing written") << QByteArray("cp") << text << false << false
                                                  << false;
}

// The real clipboard gets what the program wrote, where it named it, and the status bar says
// so; with the View setting off, kept in the settings file, nothing is written.
void tst_WindowCommands::programSetsClipboard()
{
    QFETCH(QByteArray, names);
    QFETCH(QString, text);
    QFETCH(bool, allowed);
    QFETCH(bool, toClipboard);
    QFETCH(bool, toPrimary);
    if (!allowed) {
        const auto first = newWindow("exec sleep 600");
        QAction *allow = first->programClipboardAction();
        QMenu *viewMenu = nullptr;
        for (QAction *menu : first->menuBar()->actions()) {
            if (menu->text() == QLatin1String("&View"))
                viewMenu = menu->menu();
        }
        QVERIFY(viewMenu && viewMenu->actions().contains(allow));
        QCOMPARE(allow->text().remove(QLatin1Char('&')),
                 QStringLiteral("Allow Programs to Set the Clipboard"));
        QVERIFY(allow->isCheckable() && allow->isChecked());
        allow->trigger();
        // The save lands off the window's thread.
        const auto savedAllowed = [this] {
            SettingsStore store(settingsPath);
            return !store.read(SettingsStore::BadFile::Leave)
                   || WindowSettings::read(store.root()).programClipboard;
        };
        QTRY_VERIFY(!savedAllowed());
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool hasPrimary = clipboard->supportsSelection();
    const QString before = QStringLiteral("what the user copied");
    clipboard->setText(before);
    if (hasPrimary)
        clipboard->setText(before, QClipboard::Selection);
    const auto window = newWindow("printf '\\033]52;" + names + ";" + text.toUtf8().toBase64()
                                  + "\\007done'; exec sleep 600");
    QCOMPARE(window->programClipboardAction()->isChecked(), allowed);
    QTRY_COMPARE(window->screen()->text(0, 0, 4), QStringLiteral("done"));
    QCOMPARE(clipboard->text(), toClipboard ? text : before);
    if (hasPrimary)
        QCOMPARE(clipboard->text(QClipboard::Selection), toPrimary ? text : before);
    const bool written = toClipboard || (toPrimary && hasPrimary);
    const QString said = window->statusBar()->currentMessage();
    if (!allowed)
        QCOMPARE(said, QStringLiteral("The program's clipboard write was refused (View > Allow "
                                      "Programs to Set the Clipboard)"));
    else if (written)
        QCOMPARE(said, QStringLiteral("The program set the clipboard: %1 characters")
                           .arg(text.isEmpty() ? 0 : 8));
    else
        QVERIFY2(said.isEmpty(), qPrintable(said));
}

// The question before closing a running job is turned off in the Settings menu, and stays off
// for the next window.
void tst_WindowCommands::askBeforeClosingKept()
{
    {
        const auto first = newWindow("exec sleep 600");
        QAction *ask = first->askBeforeClosingAction();
        QMenu *settingsMenu = nullptr;
        for (QAction *menu : first->menuBar()->actions()) {
            if (menu->text() == QLatin1String("&Settings"))
                settingsMenu = menu->menu();
        }
        QVERIFY(settingsMenu && settingsMenu->actions().contains(ask));
        QCOMPARE(ask->text().remove(QLatin1Char('&')),
                 QStringLiteral("Ask Before Closing a Running Job"));
        QVERIFY(ask->isCheckable() && ask->isChecked());
        ask->trigger();
        const auto savedAsking = [this] {
            SettingsStore store(settingsPath);
            return !store.read(SettingsStore::BadFile::Leave)
                   || WindowSettings::read(store.root()).askBeforeClosing;
        };
        QTRY_VERIFY(!savedAsking());
    }
    const auto next = newWindow("exec sleep 600");
    QVERIFY(!next->askBeforeClosingAction()->isChecked());
}

void tst_WindowCommands::mouseOwnerAndMessageFit_data()
{
    QTest::addColumn<int>("override"); // the index in View > Override Modifier
    QTest::addColumn<bool>("clicked"); // a click's labels shown too
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("ownerTip");

    const QString tip = QStringLiteral("The program has the mouse: %1+click for the bindings");
    QTest::newRow("Shift") << 0 << false << "Shift+click: bindings" << tip.arg("Shift");
    QTest::newRow("Control") << 1 << false << "Control+click: bindings" << tip.arg("Control");
    QTest::newRow("None") << 3 << false << "Mouse: program only"
                          << "The program has the mouse";
    QTest::newRow("Shift, after a Shift+click") << 0 << true << "Shift+click: bindings"
                                                << tip.arg("Shift");
}

// While the program has the mouse, the status bar says so and still has room for a message:
// at the window's first size both are shown whole, the label's full words in its tooltip.
void tst_WindowCommands::mouseOwnerAndMessageFit()
{
    QFETCH(int, override);
    QFETCH(bool, clicked);
    QFETCH(QString, owner);
    QFETCH(QString, ownerTip);
    const QString said = QStringLiteral("The program set the clipboard: 8 characters");
    const auto window = newWindow("printf '\\033[?1000h'; exec sleep 600");
    window->overrideModifierActions().at(override)->trigger();
    QTRY_VERIFY(window->screen()->mouseReporting());
    if (clicked)
        QTest::mouseClick(window->view()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          HostTest::pointAt(window->view(), QPoint(2, 2)));
    // As the program's clipboard write says it, with the label shown.
    window->screen()->write("\033]52;c;" + QByteArray("12345678").toBase64() + "\007");
    QTRY_COMPARE(window->statusBar()->currentMessage(), said);
    auto *label = window->statusBar()->findChild<QLabel *>(QStringLiteral("mouseOwnerLabel"));
    QVERIFY(label && label->isVisible());
    // Every label whole and room for the message, drawn left of the first label with a few
    // pixels' margin, once the status bar's layout took in the labels' texts.
    const int needed = window->statusBar()->fontMetrics().horizontalAdvance(said);
    const auto cut = [&] {
        int room = window->statusBar()->width();
        for (auto *shown : window->statusBar()->findChildren<QLabel *>()) {
            if (!shown->isVisible())
                continue;
            if (shown->width() < shown->fontMetrics().horizontalAdvance(shown->text()))
                return QStringLiteral("%1 is cut: %2 pixels for \"%3\"")
                    .arg(shown->objectName())
                    .arg(shown->width())
                    .arg(shown->text());
            room = qMin(room, shown->x() - 8);
        }
        if (room < needed)
            return QStringLiteral("%1 pixels for a message of %2 at a window %3 wide")
                .arg(room)
                .arg(needed)
                .arg(window->width());
        return QString();
    };
    QTRY_COMPARE(cut(), QString());
    QCOMPARE(label->text(), owner);
    QCOMPARE(label->toolTip(), ownerTip);
}

// View > Override Modifier chooses the modifier that takes a click back from a program that has
// the mouse; the status bar names it, and the next window starts with it.
void tst_WindowCommands::overrideModifierKept()
{
    const QByteArray mouseProbe = probeCommand() + " mouse";
    // The label's full words, in its tooltip (its text is short: mouseOwnerAndMessageFit).
    const auto ownerShown = [](HostWindow *window) {
        auto *label = window->statusBar()->findChild<QLabel *>(QStringLiteral("mouseOwnerLabel"));
        return label && !label->isHidden() ? label->toolTip() : QString();
    };
    {
        const auto first = newWindow(mouseProbe);
        QTRY_VERIFY(first->screen()->mouseReporting());
        QTRY_COMPARE(ownerShown(first.get()),
                     QStringLiteral("The program has the mouse: Shift+click for the bindings"));
        const QList<QAction *> choices = first->overrideModifierActions();
        QStringList names;
        for (QAction *choice : choices)
            names << choice->text().remove(QLatin1Char('&'));
        QCOMPARE(names, QStringList({QStringLiteral("Shift"), QStringLiteral("Control"),
                                     QStringLiteral("Alt"),
                                     QStringLiteral("None: the program gets every click")}));
        QVERIFY(choices.at(0)->isChecked());
        choices.at(3)->trigger();
        QCOMPARE(ownerShown(first.get()), QStringLiteral("The program has the mouse"));
        choices.at(1)->trigger();
        QVERIFY(choices.at(1)->isChecked() && !choices.at(0)->isChecked());
        QCOMPARE(ownerShown(first.get()),
                 QStringLiteral("The program has the mouse: Control+click for the bindings"));
        const auto savedOverride = [this] {
            SettingsStore store(settingsPath);
            return store.read(SettingsStore::BadFile::Leave)
                       ? int(WindowSettings::read(store.root()).overrideModifier)
                       : -1;
        };
        QTRY_COMPARE(savedOverride(), int(TVRE::ControlBit));
    }
    const auto next = newWindow(mouseProbe);
    QVERIFY(next->overrideModifierActions().at(1)->isChecked());
    QCOMPARE(int(next->overrideModifier()), int(TVRE::ControlBit));
    QTRY_VERIFY(next->screen()->mouseReporting());
    // With vim's mouse: Control+click is the bindings' plain click, Shift+click the program's.
    const QPoint at = HostTest::pointAt(next->view(), QPoint(2, 2));
    QTest::mouseClick(next->view()->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    QCOMPARE(next->shownAction(), QStringLiteral("Select"));
    QTest::mouseClick(next->view()->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    QCOMPARE(next->shownAction(), QStringLiteral("to the program"));
    QTRY_COMPARE(received(), QStringLiteral("\x1b[<4;3;3M\x1b[<4;3;3m"));
}

// Control+Shift+N asks whoever made the window for another; Control+N is the program's.
void tst_WindowCommands::newWindowKey()
{
    const auto window = newWindow(probeCommand());
    QTRY_VERIFY(window->screen()->text(4, 0, 6) == QLatin1String("ready>"));
    QSignalSpy asked(window.get(), &HostWindow::newWindowRequested);
    QTest::keyClick(window->view(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(asked.count(), 1);
    QTest::keyClick(window->view(), Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(received(), QStringLiteral("\x0e"));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(window->newWindowAction()->text().remove(QLatin1Char('&')),
             QStringLiteral("New Window"));
}

QTEST_MAIN(tst_WindowCommands)
#include "tst_windowcommands.moc"
