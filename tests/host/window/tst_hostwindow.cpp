#include "monospacefamilies.h"
#include "settingsfiletest.h"
#include "windowtestsupport.h"

#include "window/aboutplugindialog.h"
#include "window/browserhelpviewer.h"
#include "pluginlink/hostcodes.h"
#include "window/hostwindow.h"
#include "pluginlink/pluginconnection.h"
#include "window/senttohostlog.h"
#include "settings/settingsstore.h"
#include "window/actionexecutor.h"
#include "pty/ptysession.h"
#include "terminal/terminalscreen.h"
#include "terminal/terminalselection.h"
#include "window/terminalview.h"
#include "toolinterface.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRawFont>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

enum Gesture { Click, DoubleClick, Drag };

// What the probe prints: the lines 0 to 3, then "ready>" with the cursor after it.
const QString Line2 = QStringLiteral("drwxr-xr-x 4 user user 4096 Mar  5 17:40 beta_release");
const QString Line3 = QStringLiteral("-rw-r--r-- 1 user user  221 Mar  6 08:02 notes.txt");
const QPoint ReadyCursor(7, 4);
// Where every row of the click table starts: "alpha" selected on line 1, the clipboard holding
// two lines, the primary selection a word of its own.
const QPoint Selected[] = {QPoint(41, 1), QPoint(46, 1)};
const QString StartPrimary = QStringLiteral("before");
// The "t" of "beta_release".
const QPoint OnWord(43, 2);
// What the status bar shows for a click that went to the program.
const QString ToProgram = QStringLiteral("to the program");
// Written after each case: everything the program got before it came from the case.
const char Sentinel = '\x1f';

void moveWithButton(QWidget *target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                    const QPoint &position)
{
    QMouseEvent move(QEvent::MouseMove, position, target->mapToGlobal(position), Qt::NoButton,
                     button, modifiers);
    QApplication::sendEvent(target, &move);
}

void perform(TerminalView *view, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
             Gesture gesture, const QPoint &cell, const QPoint &dragTo)
{
    QWidget *target = view->viewport();
    const QPoint at = HostTest::pointAt(view, cell);
    switch (gesture) {
    case Click:
        QTest::mouseClick(target, button, modifiers, at);
        break;
    case DoubleClick:
        // What a window system delivers: press, release, double click, release.
        QTest::mouseClick(target, button, modifiers, at);
        QTest::mouseDClick(target, button, modifiers, at);
        QTest::mouseRelease(target, button, modifiers, at);
        break;
    case Drag: {
        const QPoint to = HostTest::pointAt(view, dragTo);
        QTest::mousePress(target, button, modifiers, at);
        moveWithButton(target, button, modifiers, (at + to) / 2);
        moveWithButton(target, button, modifiers, to);
        QTest::mouseRelease(target, button, modifiers, to);
        break;
    }
    }
}

// A stream selection between two cell boundaries (column, line of the screen).
void select(TerminalScreen *screen, const QPoint &from, const QPoint &to)
{
    const qint64 offset = screen->linesScrolledOff();
    screen->setSelection(TerminalSelection(TerminalSelection::Mode::Stream,
                                           {offset + from.y(), from.x()},
                                           {offset + to.y(), to.x()}));
}

QByteArray fromHex(const QByteArray &hex)
{
    return QByteArray::fromHex(hex);
}

// The probe's files in a folder of their own.
class Probe
{
public:
    Probe() : out(folder.filePath(QStringLiteral("received"))) {}
    QString command(const QStringList &modes = QStringList()) const
    {
        QStringList words = {HostTest::probeExecutable(), out};
        words += modes;
        for (QString &word : words)
            word = QLatin1Char('\'') + word + QLatin1Char('\'');
        return words.join(QLatin1Char(' '));
    }
    QByteArray received() const { return fromHex(HostTest::readFile(out)); }
    QByteArray lastSize() const
    {
        const QList<QByteArray> lines =
            HostTest::readFile(out + QStringLiteral(".size")).trimmed().split('\n');
        return lines.isEmpty() ? QByteArray() : lines.last();
    }
    QString file(const QString &suffix) const { return out + suffix; }

private:
    QTemporaryDir folder;
    QString out;
};

bool probeReady(HostWindow *window)
{
    return window->screen()->text(ReadyCursor.y(), 0, window->screen()->columns())
           == QLatin1String("ready>");
}

// Everything the program received up to the sentinel.
QByteArray receivedUntilSentinel(HostWindow *window, const Probe &probe)
{
    window->session()->write(QByteArray(1, Sentinel));
    QByteArray got;
    (void)QTest::qWaitFor([&] {
        got = probe.received();
        return got.endsWith(Sentinel);
    });
    if (!got.endsWith(Sentinel))
        return QByteArray("(no sentinel) ") + got;
    got.chop(1);
    return got;
}

// Gives the view a font size at which the advance is well off whole pixels; returns the
// advance.
qreal useFractionalAdvance(TerminalView *view)
{
    QFont font = view->font();
    qreal advance = 0;
    for (int pixels = 11; pixels < 40; ++pixels) {
        font.setPixelSize(pixels);
        advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
        if (advance - std::floor(advance) > 0.1 && advance - std::floor(advance) < 0.9)
            break;
    }
    view->setFont(font);
    return advance;
}

// Settings > Reset to Defaults asks first; this gives the answer.
void answerReset(HostWindow *window, QMessageBox::StandardButton answer)
{
    window->resetAction()->trigger();
    auto *question = window->findChild<QMessageBox *>(QStringLiteral("resetQuestion"));
    QVERIFY2(question && question->isVisible(), "no question before the reset");
    question->button(answer)->click();
}

// Counts the paints of the widget it filters.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(int *paints) : paints(paints) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*paints;
        return false;
    }

private:
    int *paints;
};

} // namespace

class tst_HostWindow : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void clicks_data();
    void clicks();
    void fractionalAdvance_data();
    void fractionalAdvance();
    void blocksJoin_data();
    void blocksJoin();
    void keystrokes();
    void focusReports_data();
    void focusReports();
    void resizeReachesProgram();
    void programExit_data();
    void programExit();
    void titleFollowsProgram();
    void bell_data();
    void bell();
    void floodIsBounded();
    void answersDuringFlood();
    void primarySelection();
    void outputOverSelection();
    void selectWrappedLine();
    void extendSelectionTwice();
    void pressEndsDrag();
    void keysOverWideCharacters_data();
    void keysOverWideCharacters();
    void cursorOnSelection_data();
    void cursorOnSelection();
    void wheel_data();
    void wheel();
    void settingsRoundTrip();
    void configureDialog_data();
    void configureDialog();
    void corruptFileAtStart();
    void twoWindowsOnOneFile();
    void failedSaveIsShown_data();
    void failedSaveIsShown();
    void helpPages_data();
    void helpPages();

private:
    std::unique_ptr<HostWindow> newWindow(int features = TVRE::AllHostFeatures,
                                          const QString &command = QString(),
                                          bool exitWithCommand = false);

    std::unique_ptr<Probe> idle;
};

void tst_HostWindow::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_HostWindow::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
    idle = std::make_unique<Probe>();
}

// Without a command of its own, a window runs the probe: never the user's shell.
std::unique_ptr<HostWindow> tst_HostWindow::newWindow(int features, const QString &command,
                                                      bool exitWithCommand)
{
    TerminalOptions terminal;
    terminal.program =
        PtyProgram::shellCommand((command.isEmpty() ? idle->command() : command).toUtf8());
    terminal.hold = !exitWithCommand;
    auto window = std::make_unique<HostWindow>(plugin, settingsPath, features, terminal);
    window->resize(1000, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

void tst_HostWindow::clicks_data()
{
    QTest::addColumn<QStringList>("modes"); // the probe's
    QTest::addColumn<int>("features");
    QTest::addColumn<int>("middleAction"); // rebinds a Middle click; -1 keeps the defaults
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("gesture");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QPoint>("dragTo");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("primary"); // where the platform has one
    QTest::addColumn<QByteArray>("received");

    const QStringList plain;
    const QStringList paste = {QStringLiteral("paste")};
    const QStringList mouse = {QStringLiteral("mouse")};
    const int all = TVRE::AllHostFeatures;
    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    const int middle = Qt::MiddleButton;
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const QString twoLines = QStringLiteral("one\ntwo");
    const QString alpha = QStringLiteral("alpha");
    const QString word = QStringLiteral("beta_release");
    const QByteArray nothing;
    const QPoint along(47, 2);
    const QPoint down(47, 3);
    const QPoint noDrag;
    // The prompt's space is the probe's own, so it is part of the text, as in xterm.
    const QString toCursor = QStringLiteral("ta_release\n") + Line3 + QStringLiteral("\nready> ");
    using TVRE::ActionCode::Macro;
    using TVRE::ActionCode::PasteRect;
    using TVRE::ActionCode::SelectAndCopy;
    using TVRE::ActionCode::SelectAndCopyRect;
    using TVRE::ActionCode::SelectAndCopyWord;
    using TVRE::ActionCode::SendKeyWordToHost;
    using TVRE::ActionCode::SendToHost;

    // The defaults.
    QTest::newRow("Shift+Right double click on a word: Select Word")
        << plain << all << -1 << twoLines << right << shift << int(DoubleClick) << OnWord << noDrag
        << "Select Word" << word << twoLines << word << nothing;
    QTest::newRow("Shift+Control+Right double click: Select Line")
        << plain << all << -1 << twoLines << right << (shift | control) << int(DoubleClick) << OnWord
        << noDrag << "Select Line" << Line2 + QLatin1Char('\n') << twoLines
        << Line2 + QLatin1Char('\n') << nothing;
    QTest::newRow("Right double click: Copy on the press, then Cursor Select")
        << plain << all << -1 << twoLines << right << none << int(DoubleClick) << OnWord << noDrag
        << "Cursor Select" << toCursor << alpha << toCursor << nothing;
    QTest::newRow("Left double click on the cursor's line: Move Cursor sends Left arrows")
        << plain << all << -1 << twoLines << left << none << int(DoubleClick) << QPoint(3, 4)
        << noDrag << "Move Cursor" << QString() << twoLines << StartPrimary
        << QByteArray("\x1b[D\x1b[D\x1b[D\x1b[D");
    QTest::newRow("Left double click past the line's end: Move Cursor stays")
        << plain << all << -1 << twoLines << left << none << int(DoubleClick) << QPoint(60, 4)
        << noDrag << "Move Cursor" << QString() << twoLines << StartPrimary << nothing;
    QTest::newRow("Left double click on another line: Move Cursor sends nothing")
        << plain << all << -1 << twoLines << left << none << int(DoubleClick) << OnWord << noDrag
        << "Move Cursor" << QString() << twoLines << StartPrimary << nothing;
    QTest::newRow("Left drag: Select") << plain << all << -1 << twoLines << left << none
                                       << int(Drag) << OnWord << along << "Select" << "ta_r"
                                       << twoLines << "ta_r" << nothing;
    QTest::newRow("Alt+Left drag: Select Rect")
        << plain << all << -1 << twoLines << left << alt << int(Drag) << OnWord << down
        << "Select Rect" << "ta_r\ntes." << twoLines << "ta_r\ntes." << nothing;
    QTest::newRow("Shift+Left click: Extend Selection")
        << plain << all << -1 << twoLines << left << shift << int(Click) << OnWord << noDrag
        << "Extend Selection" << "alpha\ndrwxr-xr-x 4 user user 4096 Mar  5 17:40 be" << twoLines
        << "alpha\ndrwxr-xr-x 4 user user 4096 Mar  5 17:40 be" << nothing;
    QTest::newRow("Right click: Copy") << plain << all << -1 << twoLines << right << none
                                       << int(Click) << OnWord << noDrag << "Copy" << alpha
                                       << alpha << alpha << nothing;
    QTest::newRow("Middle click: Paste, line breaks as Return")
        << plain << all << -1 << twoLines << middle << none << int(Click) << OnWord << noDrag
        << "Paste" << alpha << twoLines << StartPrimary << QByteArray("one\rtwo");
    QTest::newRow("Middle click, bracketed paste on: wrapped")
        << paste << all << -1 << twoLines << middle << none << int(Click) << OnWord << noDrag
        << "Paste" << alpha << twoLines << StartPrimary
        << QByteArray("\x1b[200~one\rtwo\x1b[201~");
    // Escape in pasted text is a space, as in xterm: no end marker, no key.
    QTest::newRow("Middle click, bracketed paste on: an end marker in the text is none")
        << paste << all << -1 << QStringLiteral("ls\x1b[201~; rm -rf x") << middle << none
        << int(Click) << OnWord << noDrag << "Paste" << alpha
        << QStringLiteral("ls\x1b[201~; rm -rf x") << StartPrimary
        << QByteArray("\x1b[200~ls [201~; rm -rf x\x1b[201~");
    QTest::newRow("Middle click, bracketed paste off: Escape in the text is no key")
        << plain << all << -1 << QStringLiteral("a\x1b:q!\nb") << middle << none
        << int(Click) << OnWord << noDrag << "Paste" << alpha
        << QStringLiteral("a\x1b:q!\nb") << StartPrimary << QByteArray("a :q!\rb");
    QTest::newRow("Shift+Control+Left click: Copy Paste")
        << plain << all << -1 << twoLines << left << (shift | control) << int(Click) << OnWord
        << noDrag << "Copy Paste" << alpha << alpha << alpha << QByteArray("alpha");
    QTest::newRow("Alt+Right click: Send CR")
        << plain << all << -1 << twoLines << right << alt << int(Click) << OnWord << noDrag
        << "Send CR" << alpha << twoLines << StartPrimary << QByteArray("\r");
    QTest::newRow("Control+Middle click: unbound")
        << plain << all << -1 << twoLines << middle << control << int(Click) << OnWord << noDrag
        << "-" << alpha << twoLines << StartPrimary << nothing;

    // Actions without a default binding, bound to the Middle click.
    QTest::newRow("Macro") << plain << all << int(Macro) << twoLines << middle << none
                           << int(Click) << OnWord << noDrag << "Macro" << alpha << twoLines
                           << StartPrimary << QByteArray("date\r");
    QTest::newRow("Paste Rect: each line from the clicked column, one row below the other")
        << plain << all << int(PasteRect) << twoLines << middle << none << int(Click) << OnWord
        << noDrag << "Paste Rect" << alpha << twoLines << StartPrimary
        << QByteArray("one\x1b[D\x1b[D\x1b[D\x1b[Btwo");
    QTest::newRow("Paste Rect of lines ending in a line break, as Select Line copies them")
        << plain << all << int(PasteRect) << twoLines + QLatin1Char('\n') << middle << none
        << int(Click) << OnWord << noDrag << "Paste Rect" << alpha << twoLines + QLatin1Char('\n')
        << StartPrimary << QByteArray("one\x1b[D\x1b[D\x1b[D\x1b[Btwo");
    QTest::newRow("Paste Rect on the cursor's line: moves there first")
        << plain << all << int(PasteRect) << twoLines << middle << none << int(Click)
        << QPoint(5, 4) << noDrag << "Paste Rect" << alpha << twoLines << StartPrimary
        << QByteArray("\x1b[D\x1b[Done\x1b[D\x1b[D\x1b[D\x1b[Btwo");
    QTest::newRow("Send to Host: the selection")
        << plain << all << int(SendToHost) << twoLines << middle << none << int(Click) << OnWord
        << noDrag << "Send to Host" << alpha << twoLines << StartPrimary << QByteArray("alpha");
    QTest::newRow("Send Key Word to Host: the clicked word")
        << plain << all << int(SendKeyWordToHost) << twoLines << middle << none << int(Click)
        << OnWord << noDrag << "Send Key Word to Host" << alpha << twoLines << StartPrimary
        << QByteArray("beta_release");
    QTest::newRow("Select and Copy: copied when the drag ends")
        << plain << all << int(SelectAndCopy) << twoLines << middle << none << int(Drag) << OnWord
        << along << "Select and Copy" << "ta_r" << "ta_r" << "ta_r" << nothing;
    QTest::newRow("Select and Copy Rect: copied when the drag ends")
        << plain << all << int(SelectAndCopyRect) << twoLines << middle << none << int(Drag)
        << OnWord << down << "Select and Copy Rect" << "ta_r\ntes." << "ta_r\ntes."
        << "ta_r\ntes." << nothing;
    QTest::newRow("Select and Copy Word")
        << plain << all << int(SelectAndCopyWord) << twoLines << middle << none << int(Click)
        << OnWord << noDrag << "Select and Copy Word" << word << word << word << nothing;

    // Actions of a feature the host does not have are named but not carried out.
    QTest::newRow("Paste without input actions")
        << plain << 0 << -1 << twoLines << middle << none << int(Click) << OnWord << noDrag
        << "Paste" << alpha << twoLines << StartPrimary << nothing;
    QTest::newRow("Paste Rect without rectangular paste")
        << plain << (TVRE::InputActionsFeature | TVRE::CursorSelectFeature) << int(PasteRect)
        << twoLines << middle << none << int(Click) << OnWord << noDrag << "Paste Rect" << alpha
        << twoLines << StartPrimary << nothing;
    QTest::newRow("Cursor Select without cursor select")
        << plain << (TVRE::InputActionsFeature | TVRE::RectPasteFeature) << -1 << twoLines
        << right << none << int(DoubleClick) << OnWord << noDrag << "Cursor Select" << alpha
        << alpha << alpha << nothing;

    // A program that asked for the mouse gets the clicks, and the plugin is not asked: the
    // status bar says where the click went. Shift gives them back, looked up without Shift.
    QTest::newRow("mouse reports: a Left click goes to the program")
        << mouse << all << -1 << twoLines << left << none << int(Click) << OnWord << noDrag
        << ToProgram << alpha << twoLines << StartPrimary
        << QByteArray("\x1b[<0;44;3M\x1b[<0;44;3m");
    QTest::newRow("mouse reports: a Right double click goes to the program")
        << mouse << all << -1 << twoLines << right << none << int(DoubleClick) << OnWord << noDrag
        << ToProgram << alpha << twoLines << StartPrimary
        << QByteArray("\x1b[<2;44;3M\x1b[<2;44;3m\x1b[<2;44;3M\x1b[<2;44;3m");
    QTest::newRow("mouse reports: a Control+Left drag goes to the program")
        << mouse << all << -1 << twoLines << left << control << int(Drag) << OnWord << along
        << ToProgram << alpha << twoLines << StartPrimary
        << QByteArray("\x1b[<16;44;3M\x1b[<16;48;3m");
    QTest::newRow("mouse reports: Shift+Left drag selects, looked up as Left")
        << mouse << all << -1 << twoLines << left << shift << int(Drag) << OnWord << along
        << "Select" << "ta_r" << twoLines << "ta_r" << nothing;
    QTest::newRow("mouse reports: Shift+Right double click, looked up as Right double")
        << mouse << all << -1 << twoLines << right << shift << int(DoubleClick) << OnWord
        << noDrag << "Cursor Select" << toCursor << alpha << toCursor << nothing;
}

void tst_HostWindow::clicks()
{
    QFETCH(QStringList, modes);
    QFETCH(int, features);
    QFETCH(int, middleAction);
    QFETCH(QString, clipboardBefore);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(int, gesture);
    QFETCH(QPoint, cell);
    QFETCH(QPoint, dragTo);
    QFETCH(QString, shown);
    QFETCH(QString, selection);
    QFETCH(QString, clipboard);
    QFETCH(QString, primary);
    QFETCH(QByteArray, received);

    Probe probe;
    const auto window = newWindow(features, probe.command(modes));
    QTRY_VERIFY2(probeReady(window.get()), "the probe did not start");
    QCOMPARE(window->screen()->cursor(), ReadyCursor);
    QCOMPARE(window->screen()->mouseReporting(), modes.contains(QStringLiteral("mouse")));
    QCOMPARE(window->screen()->bracketedPaste(), modes.contains(QStringLiteral("paste")));
    if (middleAction >= 0) {
        QCOMPARE(window->tool()->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton,
                                             qint8(middleAction)),
                 middleAction);
    }
    TerminalView *view = window->view();
    select(window->screen(), Selected[0], Selected[1]);
    QCOMPARE(window->actions()->selectedText(), QStringLiteral("alpha"));
    QClipboard *system = QGuiApplication::clipboard();
    system->setText(clipboardBefore);
    if (system->supportsSelection())
        system->setText(StartPrimary, QClipboard::Selection);
    const QString noLookup = window->shownAction();

    perform(view, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), Gesture(gesture),
            cell, dragTo);

    QCOMPARE(receivedUntilSentinel(window.get(), probe), received);
    QCOMPARE(window->shownAction(), shown.isEmpty() ? noLookup : shown);
    QCOMPARE(window->actions()->selectedText(), selection);
    QCOMPARE(system->text(), clipboard);
    if (system->supportsSelection())
        QCOMPARE(system->text(QClipboard::Selection), primary);
    // The log shows what actions wrote, and only that.
    const QStringList logged = window->sentLog()->sentTexts();
    const bool byAction = !shown.isEmpty() && shown != ToProgram;
    QCOMPARE(logged.join(QString()).toUtf8(), byAction ? received : QByteArray());
    // Sent while the log was hidden, a line each once it is shown.
    QVERIFY(!window->sentLog()->isVisible());
    window->sentLog()->parentWidget()->show();
    QTRY_VERIFY(window->sentLog()->isVisible());
    const QString lines = window->sentLog()->toPlainText();
    QCOMPARE(lines.isEmpty() ? 0 : lines.count(QLatin1Char('\n')) + 1, logged.size());
}

void tst_HostWindow::fractionalAdvance_data()
{
    QTest::addColumn<QString>("family");
    HostTest::addFamilyRows("the letter W");
}

// Whatever the advance, the cell drawn at column 74 is the cell a click there hits.
void tst_HostWindow::fractionalAdvance()
{
    QFETCH(QString, family);
    QString missing;
    const QFont font = HostTest::monospaceFont(family, &missing);
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    const auto window = newWindow();
    QTRY_VERIFY(probeReady(window.get()));
    TerminalView *view = window->view();
    view->setFont(font);
    const qreal advance = useFractionalAdvance(view);
    QVERIFY2(advance != std::floor(advance), "no font size with a fractional advance");
    window->resize(int(view->cellSize().width() * 100), 700);
    QTRY_VERIFY(window->screen()->columns() > 80);
    QCOMPARE(view->cellSize().width(), int(std::ceil(advance)));

    // Alone on its line.
    const QPoint at(74, 6);
    window->screen()->write(QByteArray("\x1b[?25l\x1b[7;75HW"));
    QTRY_COMPARE(window->screen()->text(at.y(), 0, 80), QString(74, QLatin1Char(' ')) + QLatin1Char('W'));
    const QRect cell = view->cellRect(at);
    QCOMPARE(view->hitAt(cell.center()).cell, at);
    QCOMPARE(view->hitAt(cell.topLeft()).cell, at);
    QCOMPARE(view->hitAt(cell.bottomRight()).cell, at);
    QCOMPARE(view->hitAt(cell.topLeft() - QPoint(1, 0)).cell, at - QPoint(1, 0));

    // The glyph is painted inside the cell a click hits, give or take a pixel of antialiasing
    // (a grid of the unrounded advance would be some 15 pixels off by now).
    view->clearFocus();
    const QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = window->screen()->defaultBackground();
    int leftmost = image.width();
    int rightmost = -1;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) != (background & 0xffffff)) {
                leftmost = qMin(leftmost, x);
                rightmost = qMax(rightmost, x);
            }
        }
    }
    QVERIFY2(rightmost >= 0, "nothing painted on the line");
    QVERIFY2(leftmost >= cell.left() - 1 && rightmost <= cell.right() + 1,
             qPrintable(QStringLiteral("glyph at %1..%2, cell %3..%4")
                            .arg(leftmost).arg(rightmost).arg(cell.left()).arg(cell.right())));
    // A word selection at the painted glyph's middle takes that glyph.
    const QPoint middle((leftmost + rightmost) / 2, cell.center().y());
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::ShiftModifier, middle);
    QTest::mouseDClick(view->viewport(), Qt::RightButton, Qt::ShiftModifier, middle);
    QCOMPARE(window->actions()->selectedText(), QStringLiteral("W"));
}

void tst_HostWindow::blocksJoin_data()
{
    QTest::addColumn<QString>("family");
    HostTest::addFamilyRows("full blocks");
}

// Full blocks side by side, as in a progress bar, leave no seam where the cell is wider than
// the font's advance.
void tst_HostWindow::blocksJoin()
{
    QFETCH(QString, family);
    QString missing;
    const QFont font = HostTest::monospaceFont(family, &missing);
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    const auto window = newWindow();
    QTRY_VERIFY(probeReady(window.get()));
    TerminalView *view = window->view();
    view->setFont(font);
    const qreal advance = useFractionalAdvance(view);
    QVERIFY2(advance != std::floor(advance), "no font size with a fractional advance");
    window->screen()->write(QByteArray("\x1b[?25l\x1b[7;1H") + QByteArray("\xe2\x96\x88").repeated(6));
    QTRY_COMPARE(window->screen()->text(6, 0, 10), QString(6, QChar(0x2588)));
    QTRY_VERIFY(!view->framePending());
    view->clearFocus();
    const QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int y = view->cellRect(QPoint(0, 6)).center().y();
    const int from = view->cellRect(QPoint(0, 6)).left() + 1;
    const int to = view->cellRect(QPoint(5, 6)).right() - 1;
    // As bright as inside a block, give or take a little antialiasing.
    const int inside = qGray(image.pixel(view->cellRect(QPoint(0, 6)).center()));
    QVERIFY(inside > qGray(window->screen()->defaultBackground()) + 64);
    for (int x = from; x <= to; ++x) {
        QVERIFY2(qAbs(qGray(image.pixel(x, y)) - inside) <= 16,
                 qPrintable(QStringLiteral("a seam at x %1 (cells from %2 to %3)").arg(x).arg(from).arg(to)));
    }
}

void tst_HostWindow::keystrokes()
{
    Probe probe;
    const auto window = newWindow(TVRE::AllHostFeatures, probe.command());
    QTRY_VERIFY(probeReady(window.get()));
    QWidget *view = window->view();
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("ls "));
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"));
    QApplication::sendEvent(view, &accented);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier); // no shortcut takes it
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Tab);
    QTest::keyClick(view, Qt::Key_B, Qt::AltModifier);
    QTest::keyClick(view, Qt::Key_F5);
    QCOMPARE(receivedUntilSentinel(window.get(), probe),
             QByteArray("ls \xc3\xa9\r\x03\x11\x1b[D\t\x1b" "b\x1b[15~"));
    QVERIFY2(window->sentLog()->sentTexts().isEmpty(), "keystrokes went to the log");
}

void tst_HostWindow::focusReports_data()
{
    QTest::addColumn<QByteArray>("programModes"); // written to the screen once it has the focus
    QTest::addColumn<QByteArray>("received"); // after the window lost and regained the focus

    QTest::newRow("asked for (1004): out, then in")
        << QByteArray("\x1b[?1004h") << QByteArray("\x1b[O\x1b[I");
    QTest::newRow("not asked for: nothing") << QByteArray() << QByteArray();
    QTest::newRow("asked for, then turned off: nothing")
        << QByteArray("\x1b[?1004h\x1b[?1004l") << QByteArray();
}

// Another window taking the focus and giving it back, as a person switching windows does.
void tst_HostWindow::focusReports()
{
    QFETCH(QByteArray, programModes);
    QFETCH(QByteArray, received);
    Probe probe;
    const auto window = newWindow(TVRE::AllHostFeatures, probe.command());
    QTRY_VERIFY(probeReady(window.get()));
    window->activateWindow();
    window->view()->setFocus();
    QTRY_VERIFY(window->view()->hasFocus());
    window->screen()->write(programModes);

    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!window->view()->hasFocus());
    window->activateWindow();
    QTRY_VERIFY(window->view()->hasFocus());
    QCOMPARE(receivedUntilSentinel(window.get(), probe), received);
}

void tst_HostWindow::resizeReachesProgram()
{
    Probe probe;
    const auto window = newWindow(TVRE::AllHostFeatures, probe.command());
    QTRY_VERIFY(probeReady(window.get()));
    TerminalScreen *screen = window->screen();
    const auto expected = [screen] {
        return QByteArray::number(screen->rows()) + 'x' + QByteArray::number(screen->columns());
    };
    QTRY_COMPARE(probe.lastSize(), expected());
    const int before = screen->columns();
    window->resize(window->width() - 20 * window->view()->cellSize().width(), window->height() - 60);
    QTRY_VERIFY(screen->columns() < before);
    QTRY_COMPARE(probe.lastSize(), expected());
}

void tst_HostWindow::programExit_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("exitWithCommand");
    QTest::addColumn<QString>("message");
    QTest::newRow("exit status 3") << QStringLiteral("printf bye; exit 3") << false
                                   << QStringLiteral("The program exited with status 3");
    QTest::newRow("killed") << QStringLiteral("printf bye; kill -9 $$") << false
                            << QStringLiteral("The program was ended by signal 9");
    QTest::newRow("without --hold the window closes")
        << QStringLiteral("printf bye") << true << QStringLiteral("The program exited with status 0");
}

void tst_HostWindow::programExit()
{
    QFETCH(QString, command);
    QFETCH(bool, exitWithCommand);
    QFETCH(QString, message);
    const auto window = newWindow(TVRE::AllHostFeatures, command, exitWithCommand);
    QTRY_VERIFY(window->programEnded());
    QCOMPARE(window->endMessage(), message);
    QCOMPARE(window->screen()->text(0, 0, 10), QStringLiteral("bye"));
    QCOMPARE(window->isVisible(), !exitWithCommand);
    if (!exitWithCommand)
        QCOMPARE(window->statusBar()->currentMessage(), message);
    // Input after the end goes nowhere, and actions say so.
    QTest::keyClicks(window->view(), QStringLiteral("x"));
    QCOMPARE(window->tool()->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton,
                                         TVRE::ActionCode::Macro),
             int(TVRE::ActionCode::Macro));
    QTest::mouseClick(window->view()->viewport(), Qt::MiddleButton, Qt::NoModifier,
                      HostTest::pointAt(window->view(), QPoint(1, 0)));
    QVERIFY(window->sentLog()->sentTexts().isEmpty());
    // The note on that click times out; then the end shows again.
    if (!exitWithCommand) {
        QVERIFY(window->statusBar()->currentMessage() != message);
        window->statusBar()->clearMessage();
        QCOMPARE(window->statusBar()->currentMessage(), message);
    }
}

void tst_HostWindow::titleFollowsProgram()
{
    const auto window = newWindow(TVRE::AllHostFeatures,
                                  QStringLiteral("printf '\\033]2;first\\007'; sleep 600"));
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("first"));
    window->screen()->write(QByteArray("\x1b]0;second\x1b\\"));
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("second"));
}

void tst_HostWindow::bell_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("the active window only beeps") << true;
    QTest::newRow("a window in the background asks for attention") << false;
}

void tst_HostWindow::bell()
{
    QFETCH(bool, active);
    Probe probe;
    const auto window = newWindow(TVRE::AllHostFeatures, probe.command({QStringLiteral("bell")}));
    QTRY_VERIFY(probeReady(window.get()));
    QWidget other;
    if (active) {
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
    } else {
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
    }
    QSignalSpy rang(window.get(), &HostWindow::bellRang);
    window->session()->write(QByteArray("\a"));
    QTRY_COMPARE(rang.count(), 1);
    QCOMPARE(rang.at(0).at(0).toBool(), !active);
}

// The scrollback keeps the newest 10,000 lines and no more.
void tst_HostWindow::floodIsBounded()
{
    const auto window = newWindow(TVRE::AllHostFeatures, QStringLiteral("seq 1 15000"));
    QTRY_VERIFY(window->programEnded());
    TerminalScreen *screen = window->screen();
    QCOMPARE(screen->scrollbackLines(), TerminalScreen::ScrollbackLimit);
    // "15000" is on the line above the cursor's.
    const int last = screen->cursor().y() - 1;
    QCOMPARE(screen->text(last, 0, 10), QStringLiteral("15000"));
    const int oldest = 15000 - last - TerminalScreen::ScrollbackLimit;
    QCOMPARE(screen->text(-TerminalScreen::ScrollbackLimit, 0, 10), QString::number(oldest));
    // The scroll bar reaches all of it, and a selection in the scrollback reads it.
    TerminalView *view = window->view();
    view->scrollBy(TerminalScreen::ScrollbackLimit);
    QCOMPARE(view->scrollOffset(), TerminalScreen::ScrollbackLimit);
    perform(view, Qt::RightButton, Qt::ShiftModifier, DoubleClick, QPoint(0, -TerminalScreen::ScrollbackLimit), QPoint());
    QCOMPARE(window->actions()->selectedText(), QString::number(oldest));
}

// While a program floods the window without end, the window still paints, its menus open and
// close, and a typed line reaches the program.
void tst_HostWindow::answersDuringFlood()
{
    const QString typed = scratch->filePath(QStringLiteral("typed"));
    const auto window = newWindow(
        TVRE::AllHostFeatures,
        QStringLiteral("stty -echo; yes 'a line over and over again, without end' & "
                       "read line; printf '%s\\n' \"$line\" > '") + typed
            + QStringLiteral("'; sleep 600"));
    qint64 shown = 0;
    connect(window->session(), &PtySession::received, window.get(),
            [&shown](const char *, qsizetype size) { shown += size; });
    QTRY_VERIFY_WITH_TIMEOUT(shown > 16 * 1024 * 1024, 20000);
    int paints = 0;
    PaintCounter counter(&paints);
    window->view()->viewport()->installEventFilter(&counter);
    QTRY_VERIFY(paints >= 3);
    QMenu *menu = window->menuBar()->actions().constFirst()->menu();
    QVERIFY(menu);
    menu->popup(window->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QTest::keyClicks(window->view(), QStringLiteral("typed in a flood"));
    QTest::keyClick(window->view(), Qt::Key_Return);
    QTRY_COMPARE(HostTest::readFile(typed), QByteArray("typed in a flood\n"));
    const qint64 before = shown;
    QTRY_VERIFY2(shown > before + 1024 * 1024, "the flood stopped");
}

void tst_HostWindow::primarySelection()
{
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no primary selection (the offscreen one has none; X11 does)");
    const auto window = newWindow();
    QTRY_VERIFY(probeReady(window.get()));
    perform(window->view(), Qt::LeftButton, Qt::NoModifier, Drag, OnWord, QPoint(47, 2));
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("ta_r"));
}

// Text the program rewrites is no longer what was selected; output elsewhere leaves it.
void tst_HostWindow::outputOverSelection()
{
    const auto window = newWindow();
    QTRY_VERIFY(probeReady(window.get()));
    TerminalView *view = window->view();
    perform(view, Qt::LeftButton, Qt::NoModifier, Drag, OnWord, QPoint(47, 2));
    QCOMPARE(window->actions()->selectedText(), QStringLiteral("ta_r"));
    window->screen()->write(QByteArray("\x1b[6;1Helsewhere"));
    QTRY_COMPARE(window->screen()->text(5, 0, 20), QStringLiteral("elsewhere"));
    QTRY_VERIFY(!view->framePending());
    QCOMPARE(window->actions()->selectedText(), QStringLiteral("ta_r"));
    window->screen()->write(QByteArray("\x1b[3;1Hrewritten"));
    QTRY_COMPARE(window->actions()->selectedText(), QString());
}

// Select Line takes a line as long as the program wrote it, over the rows it wrapped on, and
// its line break.
void tst_HostWindow::selectWrappedLine()
{
    const auto window = newWindow(TVRE::AllHostFeatures,
                                  QStringLiteral("echo first; printf '%0250d\\n' 7; sleep 600"));
    TerminalScreen *screen = window->screen();
    QTRY_VERIFY(screen->cursor().y() > 2);
    QVERIFY2(screen->columns() < 250, "the line does not wrap");
    const QString line = QString(249, QLatin1Char('0')) + QLatin1Char('7');
    const int middle = 1 + 250 / screen->columns() / 2;
    perform(window->view(), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier,
            DoubleClick, QPoint(3, middle), QPoint());
    QCOMPARE(window->actions()->selectedText(), line + QLatin1Char('\n'));
}

// The anchor stays where the selection began, however often it is extended, also to the
// other side of it.
void tst_HostWindow::extendSelectionTwice()
{
    const auto window = newWindow();
    QTRY_VERIFY(probeReady(window.get()));
    select(window->screen(), Selected[0], Selected[1]);
    perform(window->view(), Qt::LeftButton, Qt::ShiftModifier, Click, OnWord, QPoint());
    perform(window->view(), Qt::LeftButton, Qt::ShiftModifier, Click, QPoint(2, 1), QPoint());
    QCOMPARE(window->shownAction(), QStringLiteral("Extend Selection"));
    QCOMPARE(window->actions()->selectedText(), window->screen()->text(1, 2, Selected[0].x()));
}

// A press while a drag selects ends that drag: moving on changes the selection no more.
void tst_HostWindow::pressEndsDrag()
{
    const auto window = newWindow();
    QTRY_VERIFY(probeReady(window.get()));
    QWidget *target = window->view()->viewport();
    const QPoint from = HostTest::pointAt(window->view(), OnWord);
    const QPoint to = HostTest::pointAt(window->view(), QPoint(47, 2));
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    moveWithButton(target, Qt::LeftButton, Qt::NoModifier, to);
    QMouseEvent copy(QEvent::MouseButtonPress, to, target->mapToGlobal(to), Qt::RightButton,
                     Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(target, &copy);
    QCOMPARE(window->shownAction(), QStringLiteral("Copy"));
    QMouseEvent further(QEvent::MouseMove, HostTest::pointAt(window->view(), QPoint(47, 3)),
                        target->mapToGlobal(HostTest::pointAt(window->view(), QPoint(47, 3))),
                        Qt::NoButton, Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(target, &further);
    QCOMPARE(window->actions()->selectedText(), QStringLiteral("ta_r"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ta_r"));
}

void tst_HostWindow::keysOverWideCharacters_data()
{
    QTest::addColumn<QByteArray>("output"); // after "ready> ", where the cursor is
    QTest::addColumn<int>("action"); // bound to a Middle click
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QByteArray>("received");

    const QByteArray wide("\xe6\xbc\xa2\xe5\xad\x97" "ab"); // two wide characters, then "ab"
    const int moveCursor = TVRE::ActionCode::MoveCursor;
    QTest::newRow("Move Cursor back over wide characters: one Left each")
        << wide << moveCursor << QString() << QPoint(7, 4) << QByteArray("\x1b[D").repeated(4);
    QTest::newRow("Move Cursor on over wide characters: one Right each")
        << wide + "\x1b[5;8H" << moveCursor << QString() << QPoint(12, 4)
        << QByteArray("\x1b[C").repeated(3);
    QTest::newRow("Paste Rect steps back by characters, not bytes")
        << QByteArray() << int(TVRE::ActionCode::PasteRect)
        << QString::fromUtf8("\xe6\xbc\xa2\xc3\xa9\nab") << OnWord
        << QByteArray("\xe6\xbc\xa2\xc3\xa9\x1b[D\x1b[D\x1b[B" "ab");
}

// The keys that bring a shell's cursor somewhere count characters, as the shell does.
void tst_HostWindow::keysOverWideCharacters()
{
    QFETCH(QByteArray, output);
    QFETCH(int, action);
    QFETCH(QString, clipboard);
    QFETCH(QPoint, cell);
    QFETCH(QByteArray, received);
    Probe probe;
    const auto window = newWindow(TVRE::AllHostFeatures, probe.command());
    QTRY_VERIFY(probeReady(window.get()));
    window->screen()->write(output);
    QCOMPARE(window->tool()->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton, qint8(action)),
             action);
    QGuiApplication::clipboard()->setText(clipboard);
    perform(window->view(), Qt::MiddleButton, Qt::NoModifier, Click, cell, QPoint());
    QCOMPARE(receivedUntilSentinel(window.get(), probe), received);
}

void tst_HostWindow::cursorOnSelection_data()
{
    QTest::addColumn<bool>("focused");
    QTest::newRow("with the focus") << true;
    QTest::newRow("without the focus") << false;
}

// The cursor stays visible on selected text, and the text under it stays selected.
void tst_HostWindow::cursorOnSelection()
{
    QFETCH(bool, focused);
    const auto window = newWindow();
    QTRY_VERIFY(probeReady(window.get()));
    TerminalView *view = window->view();
    if (focused) {
        window->activateWindow();
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
    } else {
        view->clearFocus();
        QVERIFY(!view->hasFocus());
    }
    select(window->screen(), QPoint(0, ReadyCursor.y()), ReadyCursor + QPoint(3, 0));
    const QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Both cells are blank and selected; only the cursor's has the cursor.
    const QRect cursor = view->cellRect(ReadyCursor);
    const QRect next = view->cellRect(ReadyCursor + QPoint(1, 0));
    const auto pixel = [&image](const QPoint &at) { return image.pixel(at) & 0xffffff; };
    QCOMPARE(pixel(cursor.center()), pixel(next.center()));
    QVERIFY2(pixel(cursor.topLeft()) != pixel(next.topLeft()), "no cursor on the selection");
    QVERIFY2(pixel(cursor.bottomRight()) != pixel(next.bottomRight()),
             "no cursor on the selection");
}

void tst_HostWindow::wheel_data()
{
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QByteArray>("programModes"); // written to the screen after the lines
    QTest::addColumn<QPoint>("delta"); // of the wheel, in eighths of a degree
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("scrolled");
    const QStringList mouse{QStringLiteral("mouse")};
    const QByteArray alternate("\x1b[?1049h");
    const QPoint up(0, 120);
    // As the window system gives a wheel tilted left, xterm's button 6, and right, 7: each
    // pressed and released.
    const QPoint left(120, 0);
    const QPoint right(-120, 0);
    const int none = Qt::NoModifier;
    QTest::newRow("no mouse reports: the scrollback scrolls")
        << QStringList() << QByteArray() << up << none << QByteArray() << 3;
    QTest::newRow("mouse reports: the program gets the wheel")
        << mouse << QByteArray() << up << none << QByteArray("\x1b[<64;44;3M") << 0;
    QTest::newRow("mouse reports, Shift held: the scrollback scrolls")
        << mouse << QByteArray() << up << int(Qt::ShiftModifier) << QByteArray() << 3;
    QTest::newRow("alternate screen: the program gets Up keys")
        << QStringList() << alternate << up << none << QByteArray("\x1b[A\x1b[A\x1b[A") << 0;
    QTest::newRow("alternate screen, application cursor keys")
        << QStringList() << alternate + "\x1b[?1h" << up << none
        << QByteArray("\x1bOA\x1bOA\x1bOA") << 0;
    QTest::newRow("alternate screen, mouse reports: the program gets the wheel")
        << mouse << alternate << up << none << QByteArray("\x1b[<64;44;3M") << 0;
    QTest::newRow("alternate screen, Shift held: the scrollback scrolls")
        << QStringList() << alternate << up << int(Qt::ShiftModifier) << QByteArray() << 3;
    QTest::newRow("alternate screen, alternate scroll off: the scrollback scrolls")
        << QStringList() << alternate + "\x1b[?1007l" << up << none << QByteArray() << 3;
    QTest::newRow("alternate scroll off and on again: the program gets Up keys")
        << QStringList() << QByteArray("\x1b[?1007l") + alternate + "\x1b[?1007h" << up << none
        << QByteArray("\x1b[A\x1b[A\x1b[A") << 0;
    QTest::newRow("mouse reports: the program gets the wheel left")
        << mouse << QByteArray() << left << none << QByteArray("\x1b[<66;44;3M\x1b[<66;44;3m")
        << 0;
    QTest::newRow("mouse reports: the program gets the wheel right, with Control")
        << mouse << QByteArray() << right << int(Qt::ControlModifier)
        << QByteArray("\x1b[<83;44;3M\x1b[<83;44;3m") << 0;
    QTest::newRow("mouse reports: up and left in one event")
        << mouse << QByteArray() << up + left << none
        << QByteArray("\x1b[<64;44;3M\x1b[<66;44;3M\x1b[<66;44;3m") << 0;
    QTest::newRow("no mouse reports: the wheel left does nothing")
        << QStringList() << QByteArray() << left << none << QByteArray() << 0;
    QTest::newRow("alternate screen: the wheel right does nothing")
        << QStringList() << alternate << right << none << QByteArray() << 0;
}

void tst_HostWindow::wheel()
{
    QFETCH(QStringList, modes);
    QFETCH(QByteArray, programModes);
    QFETCH(QPoint, delta);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, received);
    QFETCH(int, scrolled);
    Probe probe;
    const auto window = newWindow(TVRE::AllHostFeatures, probe.command(modes));
    QTRY_VERIFY(probeReady(window.get()));
    // Enough lines for a scrollback.
    window->screen()->write(QByteArray(100, '\n') + programModes);
    QVERIFY(window->screen()->scrollbackLines() > 3);
    TerminalView *view = window->view();
    const QPoint at = HostTest::pointAt(view, OnWord);
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                      Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(receivedUntilSentinel(window.get(), probe), received);
    QCOMPARE(view->scrollOffset(), scrolled);
}

void tst_HostWindow::settingsRoundTrip()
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
    QTRY_VERIFY2(QFile::exists(settingsPath), "settingsChanged saved nothing");
    const QStringList saved = HostTest::bindingsOf(tool);
    QVERIFY(saved != HostTest::defaultBindings());

    {
        // The first window stays open, so this one is another ToolHost with a table of its own.
        const auto second = newWindow();
        QVERIFY(second.get() != first.get());
        QCOMPARE(HostTest::bindingsOf(second->tool()), saved);
        answerReset(second.get(), QMessageBox::Reset);
        QCOMPARE(HostTest::bindingsOf(second->tool()), HostTest::defaultBindings());
    }
    const auto third = newWindow();
    QCOMPARE(HostTest::bindingsOf(third->tool()), HostTest::defaultBindings());
}

void tst_HostWindow::configureDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK: the tool's settingsChanged saves the file") << true;
    QTest::newRow("Cancel: nothing saved") << false;
}

void tst_HostWindow::configureDialog()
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
    QTRY_COMPARE(QFile::exists(settingsPath), accept);
    if (accept) {
        const auto reopened = newWindow();
        QCOMPARE(HostTest::bindingsOf(reopened->tool()), HostTest::defaultBindings());
    }
}

void tst_HostWindow::corruptFileAtStart()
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

    answerReset(window.get(), QMessageBox::Reset);
    SettingsStore saved(settingsPath);
    QVERIFY2(saved.read(SettingsStore::BadFile::Leave), qPrintable(saved.problem()));
    QCOMPARE(HostTest::readFile(badPath), corrupt);
}

// Each window follows the file, so each edits the latest bindings and neither undoes the other;
// the first save makes the file's folder, as on a first start.
void tst_HostWindow::twoWindowsOnOneFile()
{
    settingsPath = scratch->filePath(QStringLiteral("new folder/settings.xml"));
    const QString middleCopies = QStringLiteral("Middle single -: Copy");
    const QString rightPastes = QStringLiteral("Right single Alt: Paste");
    const auto first = newWindow();
    const auto second = newWindow();
    first->tool()->storeAction(TVRE::SingleClick, 0, TVRE::MiddleButton, TVRE::ActionCode::Copy);
    first->settingsChanged();
    QTRY_VERIFY2(HostTest::bindingsOf(second->tool()).contains(middleCopies),
                 "the second window did not load the first one's save");
    QCOMPARE(second->statusBar()->currentMessage(),
             QStringLiteral("Settings reloaded from %1").arg(settingsPath));

    second->tool()->storeAction(TVRE::SingleClick, TVRE::AltBit, TVRE::RightButton,
                                TVRE::ActionCode::Paste);
    second->settingsChanged();
    QTRY_VERIFY2(HostTest::bindingsOf(first->tool()).contains(rightPastes),
                 "the first window did not load the second one's save");
    QVERIFY(HostTest::bindingsOf(first->tool()).contains(middleCopies));

    SettingsStore file(settingsPath);
    QVERIFY2(file.read(SettingsStore::BadFile::Leave), qPrintable(file.problem()));
    const ToolPointer saved = plugin.createTool();
    file.loadTool(saved.get());
    QCOMPARE(HostTest::bindingsOf(saved.get()), HostTest::bindingsOf(first->tool()));
}

void tst_HostWindow::failedSaveIsShown_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder given as the file, as a slip of the keyboard makes")
        << true << QStringLiteral("it is a folder");
    QTest::newRow("a file made read-only") << false << QStringLiteral("the file is read-only");
}

// What is in place stays as it is, and a save says in a warning box as in the status bar that
// nothing was saved.
void tst_HostWindow::failedSaveIsShown()
{
    QFETCH(bool, folder);
    QFETCH(QString, reason);
    const QByteArray readOnly = "<settings version=\"2\"><element name=\"Other\"/></settings>";
    if (folder) {
        QVERIFY(QDir().mkpath(settingsPath));
        QVERIFY(HostTest::writeFile(settingsPath + QStringLiteral("/kept"), "kept"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Settings file .*settings\\.xml is "
                                                               "a folder, not a regular file; "
                                                               ".*leaving it alone")));
    } else {
        QVERIFY(HostTest::writeFile(settingsPath, readOnly));
        QVERIFY(QFile::setPermissions(settingsPath, QFile::ReadOwner | QFile::ReadGroup
                                                        | QFile::ReadOther));
    }
    const QFileInfo before(settingsPath);
    const auto window = newWindow();

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Settings not saved to ")));
    answerReset(window.get(), QMessageBox::Reset);
    QPointer<QMessageBox> box;
    QTRY_VERIFY2((box = window->findChild<QMessageBox *>(QStringLiteral("settingsProblem")))
                     && box->isVisible(),
                 "no warning box");
    const QString problem = box->text();
    box->close();
    const QString expected = QStringLiteral("Settings not saved to %1: %2");
    QVERIFY2(problem.startsWith(expected.arg(settingsPath, reason)), qPrintable(problem));
    QCOMPARE(window->statusBar()->currentMessage(), problem);
    QVERIFY(!QFileInfo::exists(settingsPath + QStringLiteral(".bad")));
    if (!folder) {
        QCOMPARE(HostTest::readFile(settingsPath), readOnly);
        QCOMPARE(QFileInfo(settingsPath).permissions(), before.permissions());
        return;
    }
    QVERIFY(QFileInfo(settingsPath).isDir());
    QCOMPARE(QDir(settingsPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("kept")});
}

void tst_HostWindow::helpPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::newRow("the settings dialog's Help") << QByteArray("./doc/mouse_actions.html");
    QTest::newRow("the plugin's description entry") << QByteArray("./mouseactionplugin.html");
}

// The pages are resolved against the host's folder, where the build puts a copy.
void tst_HostWindow::helpPages()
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

QTEST_MAIN(tst_HostWindow)
#include "tst_hostwindow.moc"
