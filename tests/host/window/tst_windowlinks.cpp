/*
 * Clicks and hovers over links that a real program prints into a real window, and checks what is
 * opened, asked, shown and kept. URL handlers set for the whole run by initTestCase() send what
 * the tests open to recorder instead of a browser, and init() empties it for every data row.
 * newWindow() takes its text in printf's format, so a test can print escape sequences, and a test
 * waits for that text before it touches a cell. Only needsConfirmation() needs no window: it
 * judges a link built by hand.
 */
#include "settingsfiletest.h"
#include "windowtestsupport.h"

#include "pluginlink/hostcodes.h"
#include "terminal/terminalscreen.h"
#include "window/hostwindow.h"
#include "window/linkopener.h"
#include "window/terminalview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QtTest>

#include <memory>

namespace {

// The stand-in browser: every URL the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList opened;
public slots:
    // Has to be a slot taking a QUrl, since setUrlHandler() is given it by name.
    void record(const QUrl &url) { opened << url.toString(); }
};

// Matches the text exactly, the & of the mnemonic included, and gives null when no action has it,
// which the caller checks.
QAction *menuAction(QWidget *window, const QString &text)
{
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Links in the window: which click opens one, when it asks first, and what hovering shows.
class tst_WindowLinks : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void needsConfirmation_data();
    void needsConfirmation();
    void clickOpensOrRunsBinding_data();
    void clickOpensOrRunsBinding();
    void hoverAndEditMenu();
    void clickSettingKept();

private:
    std::unique_ptr<HostWindow> newWindow(const QByteArray &output);
    UrlRecorder recorder;
};

void tst_WindowLinks::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
    // Each scheme needs its own handler: one that a test opens but this list lacks would go to the
    // real desktop. mailto can be absent, as only needsConfirmation() uses it and that opens
    // nothing.
    for (const char *scheme : {"http", "https", "ssh", "file"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "record");
}

void tst_WindowLinks::cleanupTestCase()
{
    // The handlers point to recorder, a member, so they have to go before the test object does.
    for (const char *scheme : {"http", "https", "ssh", "file"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void tst_WindowLinks::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
    recorder.opened.clear();
}

std::unique_ptr<HostWindow> tst_WindowLinks::newWindow(const QByteArray &output)
{
    TerminalOptions terminal;
    // The sleep keeps the program running during the test. The output stands between single
    // quotes, so it may hold none itself.
    terminal.program = PtyProgram::shellCommand("printf '" + output + "'; exec sleep 600");
    auto window = std::make_unique<HostWindow>(plugin, settingsPath, TVRE::AllHostFeatures, terminal);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

void tst_WindowLinks::needsConfirmation_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    // True for a link whose target came by escape sequence, apart from its text; false for one
    // found in the text.
    QTest::addColumn<bool>("hyperlink");
    QTest::addColumn<bool>("asks");
    QTest::newRow("url in the text") << "https://a.example/" << "https://a.example/" << false << false;
    QTest::newRow("hyperlink showing its target") << "https://a.example/" << "https://a.example/" << true << false;
    QTest::newRow("hyperlink showing other text") << "https://a.example/" << "click here" << true << true;
    // The text is itself a URL, but not the one that would open, so looking like a link is not
    // enough to skip the question.
    QTest::newRow("hyperlink showing another url") << "https://evil.example/" << "https://a.example/" << true << true;
    QTest::newRow("mailto") << "mailto:a@b.example" << "mailto:a@b.example" << true << false;
    QTest::newRow("file") << "file:///tmp/x" << "file:///tmp/x" << true << false;
    // Text and target agree here, so it is the scheme alone that brings the question.
    QTest::newRow("other scheme") << "ssh://host" << "ssh://host" << true << true;
    QTest::newRow("scheme in capitals") << "HTTPS://A.EXAMPLE/" << "HTTPS://A.EXAMPLE/" << true << false;
}

void tst_WindowLinks::needsConfirmation()
{
    QFETCH(QString, target);
    QFETCH(QString, text);
    QFETCH(bool, hyperlink);
    QFETCH(bool, asks);
    TerminalLink link;
    link.target = target;
    link.text = text;
    link.hyperlink = hyperlink;
    QCOMPARE(LinkOpener::needsConfirmation(link), asks);
}

void tst_WindowLinks::clickOpensOrRunsBinding_data()
{
    QTest::addColumn<QByteArray>("output"); // printf's format, on the first line
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("modifiers"); // Qt::KeyboardModifiers
    QTest::addColumn<int>("button"); // Qt::MouseButton
    QTest::addColumn<bool>("setting"); // Settings > Control+Click Opens Links
    QTest::addColumn<int>("answer"); // to a question: QMessageBox::Open or Cancel
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("opened"); // empty: the click's binding ran

    // The URL's 21 characters follow the four of "see ", so it covers columns 4 to 24: a click at
    // 8 hits it, one at 1 does not.
    const QByteArray url = "see https://example.com/a here";
    // OSC 8 gives the target, then comes the visible text, then an empty target ends the link.
    // Four backslashes here are two for printf and one in the output, which with ESC closes each
    // sequence. Only "click here" takes up cells, columns 0 to 9, so column 2 is on the link.
    const QByteArray hidden = "\\033]8;;https://evil.example/\\033\\\\click here\\033]8;;\\033\\\\";
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Control+click on a url opens it") << url << 8 << ctrl << int(Qt::LeftButton) << true << 0 << false << "https://example.com/a";
    QTest::newRow("plain click on a url: its binding") << url << 8 << 0 << int(Qt::LeftButton) << true << 0 << false << QString();
    QTest::newRow("Control+click beside a url: its binding") << url << 1 << ctrl << int(Qt::LeftButton) << true << 0 << false << QString();
    QTest::newRow("Control+Shift+click: its binding") << url << 8 << int(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::LeftButton) << true << 0 << false << QString();
    QTest::newRow("Control+right click: its binding") << url << 8 << ctrl << int(Qt::RightButton) << true << 0 << false << QString();
    QTest::newRow("setting off: its binding") << url << 8 << ctrl << int(Qt::LeftButton) << false << 0 << false << QString();
    QTest::newRow("hyperlink showing its target") << QByteArray("\\033]8;id=x;https://example.com/b\\033\\\\https://example.com/b\\033]8;;\\033\\\\") << 3 << ctrl << int(Qt::LeftButton) << true << 0 << false << "https://example.com/b";
    QTest::newRow("hidden target, confirmed") << hidden << 2 << ctrl << int(Qt::LeftButton) << true << int(QMessageBox::Open) << true << "https://evil.example/";
    QTest::newRow("hidden target, declined") << hidden << 2 << ctrl << int(Qt::LeftButton) << true << int(QMessageBox::Cancel) << true << QString();
    QTest::newRow("other scheme, confirmed") << QByteArray("\\033]8;;ssh://host\\033\\\\ssh://host\\033]8;;\\033\\\\") << 2 << ctrl << int(Qt::LeftButton) << true << int(QMessageBox::Open) << true << "ssh://host";
}

void tst_WindowLinks::clickOpensOrRunsBinding()
{
    QFETCH(QByteArray, output);
    QFETCH(int, column);
    QFETCH(int, modifiers);
    QFETCH(int, button);
    QFETCH(bool, setting);
    QFETCH(int, answer);
    QFETCH(bool, asks);
    QFETCH(QString, opened);

    const auto window = newWindow(output);
    window->clickOpensLinksAction()->setChecked(setting);
    // A click before the text has arrived would land on an empty cell; each row prints more than
    // five characters.
    QTRY_VERIFY(window->screen()->lineLength(0) > 5);
    bool asked = false;
    // Queued before the click, because a modal question keeps mouseClick() from returning: the
    // timer fires inside the question's event loop and presses the button there.
    QTimer::singleShot(0, this, [&asked, answer] {
        auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!question)
            return;
        asked = true;
        question->button(QMessageBox::StandardButton(answer))->click();
    });
    const auto keys = Qt::KeyboardModifiers(modifiers);
    QTest::mouseClick(window->view()->viewport(), Qt::MouseButton(button), keys,
                      HostTest::pointAt(window->view(), QPoint(column, 0)));
    QCOMPARE(asked, asks);
    QCOMPARE(recorder.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    // A declined question opens nothing either, but no binding is expected then, so those rows are
    // left out.
    if (opened.isEmpty() && !asks) {
        // The expected text comes from asking the tool about the same button and keys, so the
        // check does not depend on which action is bound to them.
        const HostCodes::MouseEventCodes codes = HostCodes::eventCodes(
            QMouseEvent(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::MouseButton(button),
                        Qt::MouseButton(button), keys));
        QCOMPARE(window->shownAction(),
                 HostCodes::actionText(
                     window->tool()->actionForEvent(codes.click, codes.modifiers, codes.button)));
    }
}

// Hovering a link underlines it, names it in the status bar and shows a pointing hand; the
// Edit menu copies and opens it.
void tst_WindowLinks::hoverAndEditMenu()
{
    const auto window = newWindow("a https://example.com/c b");
    QTRY_VERIFY(window->screen()->lineLength(0) > 5);
    QAction *copy = menuAction(window.get(), QStringLiteral("Copy &Link"));
    QAction *open = menuAction(window.get(), QStringLiteral("&Open Link"));
    QVERIFY(copy && open);
    // Nothing to copy or open before a link was under the pointer or a click.
    QVERIFY(!copy->isEnabled());
    QVERIFY(!open->isEnabled());
    QWidget *viewport = window->view()->viewport();
    QTest::mouseMove(viewport, HostTest::pointAt(window->view(), QPoint(6, 0)));
    QTRY_COMPARE(window->statusBar()->currentMessage(), QStringLiteral("https://example.com/c"));
    QVERIFY(copy->isEnabled());
    QVERIFY(open->isEnabled());
    QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    // The link starts at column 2 and has 21 characters, so the pair is its first column and the
    // one past its last, 2 + 21 = 23. The count of lines scrolled off stands for the screen's top
    // row.
    QCOMPARE(window->view()->hoveredLink().columnsOn(window->screen()->linesScrolledOff(), 80),
             qMakePair(2, 23));
    // The underline is the cells' last row of pixels, under the link's cells alone.
    const QImage shown = viewport->grab().toImage();
    const auto bottomOf = [&](int column) {
        const QRect cell = window->view()->cellRect(QPoint(column, 0));
        return shown.pixelColor(cell.center().x(), cell.bottom()).rgb();
    };
    const QRgb ink = window->screen()->defaultForeground();
    // Columns 11 and 22 are in the link, 22 its last cell, while 0 and 24 hold the a and b outside
    // it. None of these four letters has a descender that could colour the bottom row instead of
    // an underline.
    QCOMPARE(bottomOf(11), ink); // the x of example
    QCOMPARE(bottomOf(22), ink);
    QVERIFY(bottomOf(0) != ink);
    QVERIFY(bottomOf(24) != ink);
    copy->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("https://example.com/c"));
    open->trigger();
    QCOMPARE(recorder.opened, QStringList{"https://example.com/c"});

    QTest::mouseMove(viewport, HostTest::pointAt(window->view(), QPoint(30, 3)));
    QTRY_COMPARE(window->statusBar()->currentMessage(), QString());
    QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
    QVERIFY(window->view()->hoveredLink().isEmpty());
    // The pointer left it on the way to the menu: the link is still the one to copy or open.
    QVERIFY(copy->isEnabled());
    QVERIFY(open->isEnabled());
    // A click where no link is: none to copy or open; a click on one: that one.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      HostTest::pointAt(window->view(), QPoint(30, 3)));
    QVERIFY(!copy->isEnabled());
    QVERIFY(!open->isEnabled());
    // Without Control the click does not open the link, but makes it the one the menu acts on.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      HostTest::pointAt(window->view(), QPoint(10, 0)));
    QVERIFY(copy->isEnabled());
    QVERIFY(open->isEnabled());
}

// Settings > Control+Click Opens Links is kept in the settings file: the next window has it.
void tst_WindowLinks::clickSettingKept()
{
    {
        // The block destroys the first window before the second is made. Both use the same
        // settingsPath, as init() runs once for this test, so the second finds what the first left
        // in the file.
        const auto window = newWindow("x");
        QVERIFY(window->clickOpensLinksAction()->isChecked());
        window->clickOpensLinksAction()->setChecked(false);
    }
    const auto window = newWindow("https://example.com/d");
    QVERIFY(!window->clickOpensLinksAction()->isChecked());
    QTRY_VERIFY(window->screen()->lineLength(0) > 5);
    QTest::mouseClick(window->view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      HostTest::pointAt(window->view(), QPoint(3, 0)));
    QCOMPARE(recorder.opened, QStringList());
    // The change has to work in the open window at once: the click that opened nothing above now
    // opens the link.
    window->clickOpensLinksAction()->setChecked(true);
    QTest::mouseClick(window->view()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      HostTest::pointAt(window->view(), QPoint(3, 0)));
    QCOMPARE(recorder.opened, QStringList{"https://example.com/d"});
}

QTEST_MAIN(tst_WindowLinks)
#include "tst_windowlinks.moc"
