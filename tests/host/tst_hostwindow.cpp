#include "hosttestsupport.h"

#include "aboutplugindialog.h"
#include "browserhelpviewer.h"
#include "hostcodes.h"
#include "hostwindow.h"
#include "pluginconnection.h"
#include "senttohostlog.h"
#include "settingsstore.h"
#include "terminalpane.h"
#include "toolinterface.h"

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

enum Gesture { Click, DoubleClick, Drag };

// Where every row of the click table starts: "alpha" selected on row 2, the cursor at the start
// of row 4, two lines on the clipboard; the click goes to the "t" of "beta_release" on row 3.
const QPoint Selected[] = {QPoint(41, 2), QPoint(46, 2)};
const QPoint StartCursor(0, 4);
const QString StartClipboard = QStringLiteral("one\ntwo");
const QPoint ClickCell(43, 3);
const QString Row3 = QStringLiteral("drwxr-xr-x 4 user user 4096 Mar  5 17:40 beta_release");

void moveWithButton(TerminalPane *pane, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                    const QPoint &position)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    Q_UNUSED(button)
    Q_UNUSED(modifiers)
    QTest::mouseMove(pane, position);
#else
    // Qt 5's QTest::mouseMove only moves the cursor; a drag needs a move with the button held.
    QMouseEvent move(QEvent::MouseMove, position, pane->mapToGlobal(position), Qt::NoButton,
                     button, modifiers);
    QApplication::sendEvent(pane, &move);
#endif
}

void perform(TerminalPane *pane, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
             Gesture gesture, const QPoint &cell, const QPoint &dragTo)
{
    const QPoint at = HostTest::pointAt(pane, cell);
    switch (gesture) {
    case Click:
        QTest::mouseClick(pane, button, modifiers, at);
        break;
    case DoubleClick:
        // What a window system delivers: press, release, double click, release.
        QTest::mouseClick(pane, button, modifiers, at);
        QTest::mouseDClick(pane, button, modifiers, at);
        QTest::mouseRelease(pane, button, modifiers, at);
        break;
    case Drag: {
        const QPoint to = HostTest::pointAt(pane, dragTo);
        QTest::mousePress(pane, button, modifiers, at);
        moveWithButton(pane, button, modifiers, (at + to) / 2);
        moveWithButton(pane, button, modifiers, to);
        QTest::mouseRelease(pane, button, modifiers, to);
        break;
    }
    }
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void clicks_data();
    void clicks();
    void settingsRoundTrip();
    void configureDialog_data();
    void configureDialog();
    void corruptFileAtStart();
    void aboutPlugin();
    void helpPages_data();
    void helpPages();

private:
    std::unique_ptr<HostWindow> newWindow(int features = TVRE::AllHostFeatures);

    PluginConnection plugin;
    std::unique_ptr<QTemporaryDir> scratch;
    QString settingsPath;
};

void TestHostWindow::initTestCase()
{
    QVERIFY2(plugin.load(HostTest::pluginPath()), qPrintable(plugin.errorString()));
}

void TestHostWindow::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY2(scratch->isValid(), "no temporary folder");
    settingsPath = scratch->filePath(QStringLiteral("settings.xml"));
}

std::unique_ptr<HostWindow> TestHostWindow::newWindow(int features)
{
    auto window = std::make_unique<HostWindow>(plugin, settingsPath, features);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

void TestHostWindow::clicks_data()
{
    QTest::addColumn<int>("features");
    QTest::addColumn<int>("middleAction"); // rebinds a Middle click; -1 keeps the defaults
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("gesture");
    QTest::addColumn<QPoint>("dragTo");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QPoint>("cursor");

    const int all = TVRE::AllHostFeatures;
    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    const int middle = Qt::MiddleButton;
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const QString alpha = QStringLiteral("alpha");
    const QString word = QStringLiteral("beta_release");
    const QStringList nothing;
    const QPoint along(47, 3);
    const QPoint down(47, 4);

    // The defaults.
    QTest::newRow("Shift+Right double click on a word: Select Word")
        << all << -1 << right << shift << int(DoubleClick) << QPoint() << "Select Word" << word
        << StartClipboard << nothing << StartCursor;
    QTest::newRow("Shift+Control+Right double click: Select Line")
        << all << -1 << right << (shift | control) << int(DoubleClick) << QPoint()
        << "Select Line" << Row3 << StartClipboard << nothing << StartCursor;
    QTest::newRow("Right double click: Copy on the press, then Cursor Select")
        << all << -1 << right << none << int(DoubleClick) << QPoint() << "Cursor Select"
        << "ta_release\n" << alpha << nothing << StartCursor;
    QTest::newRow("Left double click: Select on the press, then Move Cursor")
        << all << -1 << left << none << int(DoubleClick) << QPoint() << "Move Cursor" << QString()
        << StartClipboard << nothing << ClickCell;
    QTest::newRow("Left drag: Select") << all << -1 << left << none << int(Drag) << along
                                       << "Select" << "ta_r" << StartClipboard << nothing
                                       << StartCursor;
    QTest::newRow("Alt+Left drag: Select Rect")
        << all << -1 << left << alt << int(Drag) << down << "Select Rect" << "ta_r\ntes."
        << StartClipboard << nothing << StartCursor;
    QTest::newRow("Shift+Left click: Extend Selection")
        << all << -1 << left << shift << int(Click) << QPoint() << "Extend Selection"
        << "alpha\ndrwxr-xr-x 4 user user 4096 Mar  5 17:40 be" << StartClipboard << nothing
        << StartCursor;
    QTest::newRow("Right click: Copy") << all << -1 << right << none << int(Click) << QPoint()
                                       << "Copy" << alpha << alpha << nothing << StartCursor;
    QTest::newRow("Middle click: Paste") << all << -1 << middle << none << int(Click) << QPoint()
                                         << "Paste" << alpha << StartClipboard
                                         << QStringList{"one\rtwo"} << StartCursor;
    QTest::newRow("Shift+Control+Left click: Copy Paste")
        << all << -1 << left << (shift | control) << int(Click) << QPoint() << "Copy Paste"
        << alpha << alpha << QStringList{alpha} << StartCursor;
    QTest::newRow("Alt+Right click: Send CR")
        << all << -1 << right << alt << int(Click) << QPoint() << "Send CR" << alpha
        << StartClipboard << QStringList{"\r"} << StartCursor;
    QTest::newRow("Control+Middle click: unbound")
        << all << -1 << middle << control << int(Click) << QPoint() << "-" << alpha
        << StartClipboard << nothing << StartCursor;

    // Actions without a default binding, bound to the Middle click.
    QTest::newRow("Macro") << all << int(TVRE::ActionCode::Macro) << middle << none << int(Click)
                           << QPoint() << "Macro" << alpha << StartClipboard
                           << QStringList{"date\r"} << StartCursor;
    QTest::newRow("Paste Rect: one line a row, from the clicked column")
        << all << int(TVRE::ActionCode::PasteRect) << middle << none << int(Click) << QPoint()
        << "Paste Rect" << alpha << StartClipboard << QStringList{"one", "two"} << QPoint(46, 4);
    QTest::newRow("Send to Host: the selection")
        << all << int(TVRE::ActionCode::SendToHost) << middle << none << int(Click) << QPoint()
        << "Send to Host" << alpha << StartClipboard << QStringList{alpha} << StartCursor;
    QTest::newRow("Send Key Word to Host: the clicked word")
        << all << int(TVRE::ActionCode::SendKeyWordToHost) << middle << none << int(Click) << QPoint()
        << "Send Key Word to Host" << alpha << StartClipboard << QStringList{word}
        << StartCursor;
    QTest::newRow("Select and Copy: copied when the drag ends")
        << all << int(TVRE::ActionCode::SelectAndCopy) << middle << none << int(Drag) << along
        << "Select and Copy" << "ta_r" << "ta_r" << nothing << StartCursor;
    QTest::newRow("Select and Copy Rect: copied when the drag ends")
        << all << int(TVRE::ActionCode::SelectAndCopyRect) << middle << none << int(Drag) << down
        << "Select and Copy Rect" << "ta_r\ntes." << "ta_r\ntes." << nothing << StartCursor;
    QTest::newRow("Select and Copy Word")
        << all << int(TVRE::ActionCode::SelectAndCopyWord) << middle << none << int(Click) << QPoint()
        << "Select and Copy Word" << word << word << nothing << StartCursor;

    // Actions of a feature the host does not have are named but not carried out.
    QTest::newRow("Paste without input actions")
        << 0 << -1 << middle << none << int(Click) << QPoint() << "Paste" << alpha
        << StartClipboard << nothing << StartCursor;
    QTest::newRow("Paste Rect without rectangular paste")
        << (TVRE::InputActionsFeature | TVRE::CursorSelectFeature)
        << int(TVRE::ActionCode::PasteRect) << middle << none << int(Click) << QPoint() << "Paste Rect"
        << alpha << StartClipboard << nothing << StartCursor;
    QTest::newRow("Cursor Select without cursor select")
        << (TVRE::InputActionsFeature | TVRE::RectPasteFeature) << -1 << right << none
        << int(DoubleClick) << QPoint() << "Cursor Select" << alpha << alpha << nothing
        << StartCursor;
}

void TestHostWindow::clicks()
{
    QFETCH(int, features);
    QFETCH(int, middleAction);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(int, gesture);
    QFETCH(QPoint, dragTo);
    QFETCH(QString, shown);
    QFETCH(QString, selection);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, sent);
    QFETCH(QPoint, cursor);

    const auto window = newWindow(features);
    if (middleAction >= 0) {
        QCOMPARE(window->tool()->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton,
                                             qint8(middleAction)),
                 middleAction);
    }
    TerminalPane *pane = window->pane();
    pane->select(Selected[0], Selected[1], TerminalPane::SelectionMode::Stream);
    pane->setCursorCell(StartCursor);
    QGuiApplication::clipboard()->setText(StartClipboard);
    QCOMPARE(pane->selectedText(), QStringLiteral("alpha"));

    perform(pane, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), Gesture(gesture),
            ClickCell, dragTo);

    QCOMPARE(window->shownAction(), shown);
    QCOMPARE(pane->selectedText(), selection);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(window->sentLog()->sentTexts(), sent);
    QCOMPARE(pane->cursorCell(), cursor);
}

void TestHostWindow::settingsRoundTrip()
{
    const auto first = newWindow();
    TVRE::ToolInterface *tool = first->tool();
    QCOMPARE(tool->storeAction(TVRE::SingleClick, 0, TVRE::LeftButton,
                               TVRE::ActionCode::SelectAndCopy),
             int(TVRE::ActionCode::SelectAndCopy));
    QCOMPARE(tool->storeAction(TVRE::DoubleClick, 1, TVRE::RightButton,
                               TVRE::ActionCode::SendKeyWordToHost),
             int(TVRE::ActionCode::SendKeyWordToHost));
    tool->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton, TVRE::ActionCode::None);
    // What the tool calls once its dialog closed with OK.
    first->settingsChanged();
    QVERIFY2(QFile::exists(settingsPath), "settingsChanged saved nothing");
    const QStringList saved = HostTest::bindingsOf(tool);
    QVERIFY(saved != HostTest::defaultBindings());

    {
        // The first window stays open, so this one is another ToolHost with a table of its own.
        const auto second = newWindow();
        QVERIFY(second.get() != first.get());
        QCOMPARE(HostTest::bindingsOf(second->tool()), saved);
        second->resetAction()->trigger();
        QCOMPARE(HostTest::bindingsOf(second->tool()), HostTest::defaultBindings());
    }
    const auto third = newWindow();
    QCOMPARE(HostTest::bindingsOf(third->tool()), HostTest::defaultBindings());
}

void TestHostWindow::configureDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK: the tool's settingsChanged saves the file") << true;
    QTest::newRow("Cancel: nothing saved") << false;
}

void TestHostWindow::configureDialog()
{
    QFETCH(bool, accept);
    const auto window = newWindow();
    QWidget *shownParent = nullptr;
    bool shown = false;
    HostTest::onNextModal(window.get(), [&](QWidget *modal) {
        shown = true;
        shownParent = modal->parentWidget();
        auto *dialog = qobject_cast<QDialog *>(modal);
        QVERIFY2(dialog, "the modal widget is no dialog");
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    window->configureAction()->trigger();

    QVERIFY2(shown, "Settings > Mouse Actions... showed no dialog");
    QCOMPARE(shownParent, static_cast<QWidget *>(window.get()));
    QCOMPARE(QFile::exists(settingsPath), accept);
    if (accept) {
        const auto reopened = newWindow();
        QCOMPARE(HostTest::bindingsOf(reopened->tool()), HostTest::defaultBindings());
    }
}

void TestHostWindow::corruptFileAtStart()
{
    const QByteArray corrupt("<settings><element name=\"Mouse Actions\"><element");
    QVERIFY(HostTest::writeFile(settingsPath, corrupt));
    const QString badPath = settingsPath + QStringLiteral(".bad");

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Settings file .*settings\\.xml is not "
                                                           "well-formed.*kept as .*\\.bad$")));
    const auto window = newWindow();
    QVERIFY2(window->statusBar()->currentMessage().contains(badPath),
             qPrintable(window->statusBar()->currentMessage()));
    QCOMPARE(HostTest::bindingsOf(window->tool()), HostTest::defaultBindings());
    QCOMPARE(HostTest::readFile(badPath), corrupt);
    QVERIFY2(!QFile::exists(settingsPath), "the bad file is still in its place");

    window->resetAction()->trigger();
    SettingsStore saved(settingsPath);
    QVERIFY2(saved.read(SettingsStore::BadFile::Leave), qPrintable(saved.problem()));
    QCOMPARE(HostTest::readFile(badPath), corrupt);
}

void TestHostWindow::aboutPlugin()
{
    const auto window = newWindow();
    QMap<QString, QString> texts;
    bool hasIcon = false;
    HostTest::onNextModal(window.get(), [&](QWidget *modal) {
        for (const QLabel *label : modal->findChildren<QLabel *>()) {
            if (!label->objectName().isEmpty())
                texts.insert(label->objectName(), label->text());
        }
        const QLabel *icon = modal->findChild<QLabel *>(QStringLiteral("iconLabel"));
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        hasIcon = icon && !icon->pixmap().isNull();
#else
        hasIcon = icon && !icon->pixmap(Qt::ReturnByValue).isNull();
#endif
        modal->close();
    });
    window->aboutAction()->trigger();

    QCOMPARE(texts.value(QStringLiteral("vendorLabel")), QStringLiteral("Quorvix Ltd"));
    QVERIFY2(texts.value(QStringLiteral("noticeLabel")).contains(QStringLiteral("Quorvix Ltd")),
             qPrintable(texts.value(QStringLiteral("noticeLabel"))));
    QVERIFY2(hasIcon, "no icon shown");
    QCOMPARE(texts.value(QStringLiteral("attribute_title")), QStringLiteral("Mouse Action Tool"));
    QCOMPARE(texts.value(QStringLiteral("attribute_filename")),
             QStringLiteral("os_mouseactionplugin"));
    QVERIFY2(texts.value(QStringLiteral("attribute_ref"))
                 .contains(QStringLiteral("./mouseactionplugin.html")),
             qPrintable(texts.value(QStringLiteral("attribute_ref"))));
}

void TestHostWindow::helpPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::newRow("the settings dialog's Help") << QByteArray("./doc/mouse_actions.html");
    QTest::newRow("the plugin's description entry") << QByteArray("./mouseactionplugin.html");
}

// The pages are resolved against the host's folder, where the build puts a copy.
void TestHostWindow::helpPages()
{
    QFETCH(QByteArray, page);
    const BrowserHelpViewer besideHost(QFileInfo(HostTest::hostExecutable()).absolutePath());
    const QString path = besideHost.pagePath(page.constData());
    QVERIFY2(HostTest::readFile(path).contains("<html"), qPrintable(path));

    BrowserHelpViewer elsewhere(scratch->path());
    QSignalSpy problems(&elsewhere, &BrowserHelpViewer::problem);
    elsewhere.openHelpPage(page.constData());
    QCOMPARE(problems.count(), 1);
    QVERIFY2(problems.at(0).at(0).toString().contains(elsewhere.pagePath(page.constData())),
             qPrintable(problems.at(0).at(0).toString()));
}

QTEST_MAIN(TestHostWindow)
#include "tst_hostwindow.moc"
