#include "settingsfiletest.h"

#include "window/foregroundjob.h"
#include "hostvocabulary.h"
#include "window/hostwindow.h"
#include "pluginlink/pluginconnection.h"
#include "pty/ptysession.h"
#include "terminal/terminalscreen.h"
#include "window/terminalview.h"
#include "toolinterface.h"
#include "app/windowset.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <vector>

#include <unistd.h>

namespace {

// A program that ends with status when it reads a line.
PtyProgram endsOnReturn(int status)
{
    return PtyProgram::command(
        {"sh", "-c", "printf 'ready>'; read line; exit " + QByteArray::number(status)});
}

TerminalOptions running(const PtyProgram &program)
{
    TerminalOptions terminal;
    terminal.program = program;
    return terminal;
}

} // namespace

// The host's windows in one process: File > New Window in any of them opens another with a
// table of its own; the host ends with the last, with the first window's status.
class tst_WindowSet : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void newWindowsHaveTheirOwnTable();
    void lastWindowEndsTheHost_data();
    void lastWindowEndsTheHost();
    void quitClosesEveryWindow();
    void unsavedSettingsHoldTheHost_data();
    void unsavedSettingsHoldTheHost();
};

void tst_WindowSet::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_WindowSet::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
}

// Each window is a ToolHost of its own, so the tool's registry gives it its own table; they
// share the plugin and the settings file, whose saves the others load.
void tst_WindowSet::newWindowsHaveTheirOwnTable()
{
    WindowSet windows(plugin, settingsPath, TVRE::AllHostFeatures,
                      running(PtyProgram::command({"sleep", "600"})));
    HostWindow *first = windows.openFirst(running(PtyProgram::command({"sleep", "600"})));
    first->show();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QTest::keyClick(first->view(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(windows.windows().size(), size_t(2));
    HostWindow *second = windows.windows().back();
    QVERIFY(second != first);
    QVERIFY(QTest::qWaitForWindowExposed(second));
    QVERIFY(second->session()->isRunning());
    QVERIFY(second->session()->processId() != first->session()->processId());
    QCOMPARE(second->windowTitle(), QStringLiteral("sleep")); // the next windows' program

    const auto middle = [](HostWindow *window) {
        return window->tool()->actionForEvent(TVRE::SingleClick, 0, TVRE::MiddleButton);
    };
    const int standard = middle(first);
    QVERIFY(standard != int(TVRE::ActionCode::SendCr));
    second->tool()->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton,
                                TVRE::ActionCode::SendCr);
    QCOMPARE(middle(second), int(TVRE::ActionCode::SendCr));
    QCOMPARE(middle(first), standard);
    // As the settings dialog's OK: saved, and read again by the other window.
    second->settingsChanged();
    QTRY_COMPARE(middle(first), int(TVRE::ActionCode::SendCr));

    // The second window's key opens the third.
    QTest::keyClick(second->view(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(windows.windows().size(), size_t(3));
}

// Whatever the order the windows end in, the host goes with the last, and its status is the
// program's the command line named: the first window's, 0 when that window was closed first.
void tst_WindowSet::lastWindowEndsTheHost_data()
{
    QTest::addColumn<bool>("firstEndsFirst");
    QTest::addColumn<bool>("firstClosedByTheUser");
    QTest::addColumn<int>("status");
    QTest::newRow("the first program ends last") << false << false << 7;
    QTest::newRow("the first program ends first") << true << false << 7;
    QTest::newRow("the first window closed while its program runs") << true << true << 0;
}

void tst_WindowSet::lastWindowEndsTheHost()
{
    QFETCH(bool, firstEndsFirst);
    QFETCH(bool, firstClosedByTheUser);
    QFETCH(int, status);
    WindowSet windows(plugin, settingsPath, TVRE::AllHostFeatures, running(endsOnReturn(5)));
    QSignalSpy last(&windows, &WindowSet::lastWindowClosed);
    HostWindow *first = windows.openFirst(running(endsOnReturn(7)));
    first->show();
    HostWindow *second = windows.openNext();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    QVERIFY(QTest::qWaitForWindowExposed(second));
    for (HostWindow *window : {first, second})
        QTRY_COMPARE(window->screen()->text(0, 0, 6), QStringLiteral("ready>"));
    std::vector<HostWindow *> order = {second, first};
    if (firstEndsFirst)
        std::swap(order[0], order[1]);
    for (size_t i = 0; i < order.size(); ++i) {
        HostWindow *window = order[i];
        QPointer<HostWindow> watched(window);
        if (window == first && firstClosedByTheUser)
            window->close();
        else
            QTest::keyClick(window->view(), Qt::Key_Return);
        QTRY_VERIFY(!watched); // closed and deleted
        QCOMPARE(windows.windows().size(), order.size() - i - 1);
        QCOMPARE(last.count(), i + 1 == order.size() ? 1 : 0);
    }
    QCOMPARE(windows.exitStatus(), status);
}

// Control+Shift+Q in one window closes them all, each asking as it would alone: a window whose
// job runs stays until the user answers.
void tst_WindowSet::quitClosesEveryWindow()
{
    WindowSet windows(plugin, settingsPath, TVRE::AllHostFeatures,
                      running(PtyProgram::command({"sh", "-mc", "sleep 600; :"})));
    QSignalSpy last(&windows, &WindowSet::lastWindowClosed);
    HostWindow *first = windows.openFirst(running(PtyProgram::command({"sleep", "600"})));
    first->show();
    windows.openNext();
    HostWindow *busy = windows.windows().back();
    QVERIFY(QTest::qWaitForWindowExposed(busy));
    QTRY_VERIFY(ForegroundJob::of(*busy->session()).exists());
    QPointer<HostWindow> watchedFirst(first);
    QTest::keyClick(first->view(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(!watchedFirst);
    auto *question = busy->findChild<QMessageBox *>(QStringLiteral("closeQuestion"));
    QVERIFY2(question, "the window with a job closed without asking");
    QCOMPARE(last.count(), 0);
    question->button(QMessageBox::Close)->click();
    QTRY_COMPARE(last.count(), 1);
    QVERIFY(windows.windows().empty());
}

void tst_WindowSet::unsavedSettingsHoldTheHost_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("the window still open") << false;
    QTest::newRow("the window closed, not yet deleted") << true;
}

// The host ends at once after its last window only when every window's settings are in the
// file: a save that waits for another program's lock holds it, open window or closed.
void tst_WindowSet::unsavedSettingsHoldTheHost()
{
    QFETCH(bool, closed);
    WindowSet windows(plugin, settingsPath, TVRE::AllHostFeatures, running(endsOnReturn(5)));
    HostWindow *window = windows.openFirst(running(endsOnReturn(7)));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(windows.holdsUnsavedSettings(), false);
    const QString lockPath = settingsPath + QStringLiteral(".lock");
    QVERIFY(HostTest::writeFile(lockPath, QByteArray::number(qint64(::getpid())) + "\nother\n"
                                              + QSysInfo::machineHostName().toUtf8() + '\n'));
    window->resetToDefaults();
    QVERIFY2(windows.holdsUnsavedSettings(), "a save waiting for the lock was not seen");
    QPointer<HostWindow> watched(window);
    if (closed) {
        window->close();
        QVERIFY(watched); // deleted back in the event loop
        QVERIFY(windows.windows().empty());
        QVERIFY2(windows.holdsUnsavedSettings(), "a closed window's save was not seen");
    }
    QVERIFY(QFile::remove(lockPath));
    QTRY_VERIFY(!windows.holdsUnsavedSettings());
}

QTEST_MAIN(tst_WindowSet)
#include "tst_windowset.moc"
