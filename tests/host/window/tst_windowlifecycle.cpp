#include "settingsfiletest.h"
#include "windowtestsupport.h"

#include "window/foregroundjob.h"
#include "window/hostwindow.h"
#include "pluginlink/pluginconnection.h"
#include "pty/ptysession.h"
#include "terminal/terminalscreen.h"
#include "window/terminalview.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

// Whether the window shows the terminal as a whole paint of its view does, but for the edges
// of glyphs, which the window's backing store smooths a little differently.
bool windowShowsTheScreen(HostWindow *window)
{
    const QImage shown = window->windowHandle()
                             ->screen()
                             ->grabWindow(window->winId())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QWidget *viewport = window->view()->viewport();
    const QImage whole = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = viewport->mapTo(window, QPoint());
    if (shown.width() < at.x() + whole.width() || shown.height() < at.y() + whole.height())
        return false;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb a = shown.pixel(at.x() + x, at.y() + y);
            const QRgb b = whole.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24
                || std::abs(qBlue(a) - qBlue(b)) > 24)
                return false;
        }
    }
    return true;
}

} // namespace

// The window's life follows its program's: it closes when the program ends, unless held, and
// its exit status is the program's.
class tst_WindowLifeCycle : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void programEnds_data();
    void programEnds();
    void closingEndsTheProgram();
    void closingAsksWhileAJobRuns_data();
    void closingAsksWhileAJobRuns();
    void jobName_data();
    void jobName();
    void programCannotStart_data();
    void programCannotStart();
    void title_data();
    void title();

private:
    std::unique_ptr<HostWindow> newWindow(const TerminalOptions &terminal);
};

void tst_WindowLifeCycle::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_WindowLifeCycle::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
}

std::unique_ptr<HostWindow> tst_WindowLifeCycle::newWindow(const TerminalOptions &terminal)
{
    auto window =
        std::make_unique<HostWindow>(plugin, settingsPath, TVRE::AllHostFeatures, terminal);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

void tst_WindowLifeCycle::programEnds_data()
{
    QTest::addColumn<bool>("shell");     // the user's shell, told to exit by keys
    QTest::addColumn<QByteArrayList>("argv"); // else this program
    QTest::addColumn<bool>("hold");
    QTest::addColumn<int>("status");
    QTest::newRow("the shell exits") << true << QByteArrayList() << false << 3;
    QTest::newRow("a program exits with a status")
        << false << QByteArrayList{"sh", "-c", "exit 7"} << false << 7;
    QTest::newRow("killed by a signal: 128 + its number")
        << false << QByteArrayList{"sh", "-c", "kill -9 $$"} << false << 137;
    QTest::newRow("--hold keeps the window")
        << false << QByteArrayList{"sh", "-c", "printf bye; exit 7"} << true << 7;
    // The program ends while the view still has output to show.
    QTest::newRow("--hold shows the last of a flood")
        << false << QByteArrayList{"sh", "-c", "seq 1 30000; printf bye; exit 7"} << true << 7;
}

void tst_WindowLifeCycle::programEnds()
{
    QFETCH(bool, shell);
    QFETCH(QByteArrayList, argv);
    QFETCH(bool, hold);
    QFETCH(int, status);
    qputenv("SHELL", "/bin/sh");
    TerminalOptions terminal;
    terminal.program = shell ? PtyProgram::userShell() : PtyProgram::command(argv);
    terminal.hold = hold;
    const auto window = newWindow(terminal);
    QVERIFY(window->programStarted());
    if (shell) {
        QTRY_VERIFY(!window->screen()->text(0, 0, 10).trimmed().isEmpty()); // the prompt
        QTest::keyClicks(window->view(), QStringLiteral("exit 3"));
        QTest::keyClick(window->view(), Qt::Key_Return);
    }
    QTRY_VERIFY_WITH_TIMEOUT(window->programEnded(), 20000);
    QCOMPARE(window->exitStatus(), status);
    QCOMPARE(window->isVisible(), hold);
    if (hold) {
        QCOMPARE(window->screen()->text(window->screen()->cursor().y(), 0, 10),
                 QStringLiteral("bye"));
        QTRY_VERIFY(windowShowsTheScreen(window.get()));
        QCOMPARE(window->statusBar()->currentMessage(),
                 QStringLiteral("The program exited with status 7"));
    }
}

// Closed while the program runs: the program is hung up, and the host's status is 0.
void tst_WindowLifeCycle::closingEndsTheProgram()
{
    TerminalOptions terminal;
    terminal.program = PtyProgram::command({"sh", "-c", "trap '' HUP; sleep 1000"});
    const auto window = newWindow(terminal);
    QVERIFY(window->session()->isRunning());
    const qint64 pid = window->session()->processId();
    window->close();
    QVERIFY(!window->session()->isRunning());
    QCOMPARE(window->exitStatus(), 0);
    QCOMPARE(::kill(pid_t(pid), 0), -1); // reaped
}

// A job of the program's that has the terminal (the command a shell runs, not the shell at its
// prompt nor a program run alone) would end unseen: closing asks first, naming it as plain
// text, unless the setting is off.
void tst_WindowLifeCycle::closingAsksWhileAJobRuns_data()
{
    QTest::addColumn<QString>("kind"); // "program", "shell" or "job"
    QTest::addColumn<QByteArray>("jobName"); // the job's file, linked to sleep
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("answer"); // a QMessageBox::StandardButton, 0 for no question
    QTest::addColumn<QString>("question");
    const QString sleeping =
        QStringLiteral("\"sleep\" is still running in this window. Closing the window ends it.");
    QTest::newRow("a program alone: no question")
        << "program" << QByteArray("sleep") << true << 0 << QString();
    QTest::newRow("a shell at its prompt: no question")
        << "shell" << QByteArray() << true << 0 << QString();
    QTest::newRow("a job, Cancel: the window stays")
        << "job" << QByteArray("sleep") << true << int(QMessageBox::Cancel) << sleeping;
    QTest::newRow("a job, Close: the window closes")
        << "job" << QByteArray("sleep") << true << int(QMessageBox::Close) << sleeping;
    QTest::newRow("a job, the question turned off")
        << "job" << QByteArray("sleep") << false << 0 << QString();
    QTest::newRow("a job's name is plain text, its control characters escaped")
        << "job" << QByteArray("<b>a\x1b[2J&amp;") << true << int(QMessageBox::Cancel)
        << QStringLiteral("\"<b>a\\x1b[2J&amp;\" is still running in this window. Closing the "
                          "window ends it.");
}

void tst_WindowLifeCycle::closingAsksWhileAJobRuns()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, jobName);
    QFETCH(bool, ask);
    QFETCH(int, answer);
    QFETCH(QString, question);
    qputenv("SHELL", "/bin/sh");
    // The kernel names a process after the file it was run as.
    const QByteArray job = scratch->filePath(QString::fromUtf8(jobName)).toLocal8Bit();
    if (!jobName.isEmpty())
        QVERIFY(QFile::link(QStringLiteral("/bin/sleep"), QString::fromLocal8Bit(job)));
    TerminalOptions terminal;
    if (kind == QLatin1String("program"))
        terminal.program = PtyProgram::command({job, "600"});
    else if (kind == QLatin1String("shell"))
        terminal.program = PtyProgram::userShell();
    else // a shell with job control, as at a prompt, not one that runs its last command itself
        terminal.program = PtyProgram::command({"sh", "-mc", "\"$0\" 600; :", job});
    const auto window = newWindow(terminal);
    window->askBeforeClosingAction()->setChecked(ask);
    if (kind == QLatin1String("shell"))
        QTRY_VERIFY(!window->screen()->text(0, 0, 10).trimmed().isEmpty()); // the prompt
    if (kind == QLatin1String("job"))
        QTRY_VERIFY(ForegroundJob::of(*window->session()).exists());
    window->close();
    auto *box = window->findChild<QMessageBox *>(QStringLiteral("closeQuestion"));
    if (!answer) {
        QVERIFY2(!box, "asked");
        QVERIFY(!window->isVisible());
        QVERIFY(!window->session()->isRunning());
        return;
    }
    QVERIFY2(box && box->isVisible(), "closed without asking");
    QCOMPARE(box->windowTitle(), QStringLiteral("Close this window?"));
    QCOMPARE(box->text(), question);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(window->isVisible());
    QVERIFY(window->session()->isRunning());
    box->button(QMessageBox::StandardButton(answer))->click();
    if (answer == QMessageBox::Close) {
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(!window->session()->isRunning());
        return;
    }
    QTRY_VERIFY(!window->findChild<QMessageBox *>(QStringLiteral("closeQuestion")));
    QVERIFY(window->isVisible());
    QVERIFY(window->session()->isRunning());
    // A Cancel is not remembered: the next close asks again.
    window->close();
    QVERIFY(window->findChild<QMessageBox *>(QStringLiteral("closeQuestion")));
    QVERIFY(window->isVisible());
}

// The name the system keeps is the program's choice: what is no printable text shows as \xNN.
void tst_WindowLifeCycle::jobName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("vim") << QStringLiteral("vim");
    QTest::newRow("markup stays text") << QByteArray("<i>&amp;") << QStringLiteral("<i>&amp;");
    QTest::newRow("an escape sequence") << QByteArray("a\x1b]2;t\x07")
                                        << QStringLiteral("a\\x1b]2;t\\x07");
    QTest::newRow("a backslash, so an escape cannot be forged")
        << QByteArray("a\\x41") << QStringLiteral("a\\x5cx41");
    QTest::newRow("delete") << QByteArray("\x7f") << QStringLiteral("\\x7f");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
    QTest::newRow("not UTF-8") << QByteArray("a\xff" "b") << QStringLiteral("a\\xffb");
    QTest::newRow("a sequence cut short")
        << QByteArray("\xe2\x82") << QStringLiteral("\\xe2\\x82");
    QTest::newRow("a C1 control in UTF-8")
        << QByteArray("\xc2\x9b") << QStringLiteral("\\xc2\\x9b");
    QTest::newRow("a right-to-left override, which would turn the text around")
        << QByteArray("a\xe2\x80\xae" "b") << QStringLiteral("a\\xe2\\x80\\xae" "b");
    QTest::newRow("an overlong encoding")
        << QByteArray("\xc0\xbc") << QStringLiteral("\\xc0\\xbc");
}

void tst_WindowLifeCycle::jobName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(ForegroundJob::escapedName(bytes), shown);
}

// The reason goes to the terminal and the status bar, where a held window keeps it, and the
// status is the shell's for it.
void tst_WindowLifeCycle::programCannotStart_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not found, held")
        << QByteArray("/nonexistent/program") << true << 127
        << QStringLiteral("cannot run '/nonexistent/program': No such file or directory");
    QTest::newRow("not executable")
        << QByteArray("/etc/passwd") << false << 126
        << QStringLiteral("cannot run '/etc/passwd': Permission denied");
    QTest::newRow("a control character in the name is not shown as one")
        << QByteArray("/nonexistent/\x1b[2J") << true << 127
        << QStringLiteral("cannot run '/nonexistent/?[2J'");
}

void tst_WindowLifeCycle::programCannotStart()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, hold);
    QFETCH(int, status);
    QFETCH(QString, reason);
    TerminalOptions terminal;
    terminal.program = PtyProgram::command({file});
    terminal.hold = hold;
    const auto window = newWindow(terminal);
    QVERIFY(!window->programStarted());
    QVERIFY(window->programEnded());
    QCOMPARE(window->exitStatus(), status);
    QVERIFY2(window->programStartError().startsWith(reason.left(10)),
             qPrintable(window->programStartError()));
    QTRY_VERIFY2(window->screen()->text(0, 0, 80).startsWith(reason),
                 qPrintable(window->screen()->text(0, 0, 80)));
    QVERIFY2(window->statusBar()->currentMessage().startsWith(reason.left(10)),
             qPrintable(window->statusBar()->currentMessage()));
}

void tst_WindowLifeCycle::title_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the program's name") << QString() << QByteArray() << QStringLiteral("sleep");
    QTest::newRow("-T") << QStringLiteral("Mine") << QByteArray() << QStringLiteral("Mine");
    QTest::newRow("the program sets its own")
        << QStringLiteral("Mine") << QByteArray("\\033]2;set\\007") << QStringLiteral("set");
    QTest::newRow("and an empty one gives the first back")
        << QStringLiteral("Mine") << QByteArray("\\033]2;set\\007\\033]2;\\007")
        << QStringLiteral("Mine");
}

void tst_WindowLifeCycle::title()
{
    QFETCH(QString, given);
    QFETCH(QByteArray, output);
    QFETCH(QString, expected);
    TerminalOptions terminal;
    terminal.title = given;
    terminal.program = output.isEmpty()
                           ? PtyProgram::command({"sleep", "600"})
                           : PtyProgram::command({"sh", "-c", "printf '" + output + "'; exec sleep 600"});
    const auto window = newWindow(terminal);
    if (output.isEmpty())
        QCOMPARE(window->windowTitle(), expected);
    else
        QTRY_COMPARE(window->windowTitle(), expected);
}

QTEST_MAIN(tst_WindowLifeCycle)
#include "tst_windowlifecycle.moc"
