/*
 * Fills the menu bar and carries out its commands: fonts, scrolling, prompt jumps, the override
 * modifier, and the bindings window and find bar made on first use. buildMenus calls the edit and
 * view builders; shortcuts gather in windowKeys through addCommand, and the terminal gets that
 * list at the end. The terminal, the link opener and the log box must exist before buildMenus
 * runs. Toggles kept in the settings file get their default before they are connected to
 * saveHostSettings, so building the menus saves nothing.
 */
#include "hostwindow.h"

#include "mousebindingswindow.h"
#include "pluginlink/hostcodes.h"
#include "linkopener.h"
#include "terminal/promptlines.h"
#include "findbar.h"
#include "terminal/terminalscreen.h"
#include "terminalinput.h"
#include "terminalview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include <utility>
namespace {

// The absolute line at the top of the view.
qint64 topLine(const TerminalView *view, const TerminalScreen *screen)
{
    return screen->linesScrolledOff() - view->scrollOffset();
}

// Brings an absolute line to the top of the view, or as near as the scrollback allows.
void scrollToLine(TerminalView *view, const TerminalScreen *screen, qint64 line)
{
    const qint64 offset = screen->linesScrolledOff() - line;
    const qint64 bounded = qBound(qint64(0), offset, qint64(screen->scrollbackLines()));
    // scrollBy takes a difference, positive towards older lines, so the present offset is
    // subtracted.
    view->scrollBy(int(bounded) - view->scrollOffset());
}

} // namespace

// Commands with shortcuts must be made here: a key set on an action directly would work in the
// menu but be missing from windowKeys, the list the terminal is given. An empty key list adds
// nothing.
QAction *HostWindow::addCommand(QMenu *menu, const QString &text,
                                const QList<QKeySequence> &keys,
                                const std::function<void()> &run)
{
    QAction *action = menu->addAction(text);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, run);
    windowKeys += keys;
    return action;
}

void HostWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    // Control+N and Control+Q belong to the terminal's program.
    newWindowCommand = addCommand(file, tr("&New Window"),
                                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
                                  [this] { emit newWindowRequested(); });
    file->addSeparator();
    // Every window of the host, each asking as it would alone, the others closing meanwhile.
    addCommand(file, tr("&Quit"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q)}, [] {
        // The cast passes over other top-level widgets, such as dialogs, and hidden windows are
        // not closed again. close() goes through each window's closeEvent, so one window can
        // refuse while the others go.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<HostWindow *>(widget); window && window->isVisible())
                window->close();
        }
    });
    buildEditMenu(menuBar()->addMenu(tr("&Edit")));
    buildViewMenu(menuBar()->addMenu(tr("&View")));

    QMenu *settingsMenu = menuBar()->addMenu(tr("&Settings"));
    configureCommand = addCommand(settingsMenu, tr("&Mouse Actions..."), {},
                                  [this] { configureTool(); });
    resetCommand = addCommand(settingsMenu, tr("&Reset to Defaults..."), {},
                              [this] { askToResetDefaults(); });
    settingsMenu->addSeparator();
    askBeforeClosingCommand = settingsMenu->addAction(tr("&Ask Before Closing a Running Job"));
    askBeforeClosingCommand->setCheckable(true);
    askBeforeClosingCommand->setChecked(true);
    askBeforeClosingCommand->setToolTip(
        tr("Closing a window whose program runs a command other than the shell asks first"));
    // Connected after setChecked(true): the other way round, the default itself would trigger a
    // save while the menus are still being built.
    connect(askBeforeClosingCommand, &QAction::toggled, this, [this] { saveHostSettings(); });
    clickOpensLinksCommand = settingsMenu->addAction(tr("Control+Click &Opens Links"));
    clickOpensLinksCommand->setCheckable(true);
    clickOpensLinksCommand->setChecked(true);
    clickOpensLinksCommand->setToolTip(
        tr("Control and a Left click on a link opens it instead of running the click's binding"));
    connect(clickOpensLinksCommand, &QAction::toggled, this, [this](bool on) {
        // The opener gets the new value before the save, so both agree by the time the settings
        // are written.
        linkOpener->setClickOpens(on);
        saveHostSettings();
    });

    QMenu *helpMenu = menuBar()->addMenu(tr("&Help"));
    aboutCommand = addCommand(helpMenu, tr("About the &Plugin"), {}, [this] { showAboutPlugin(); });
    addCommand(helpMenu, tr("About the &Host"), {}, [this] { showAboutHost(); });
    // Must come after every menu is built, since each addCommand call may still add keys to the
    // list.
    terminal->setWindowKeys(windowKeys);
}

void HostWindow::buildEditMenu(QMenu *edit)
{
    addCommand(edit, tr("&Copy"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
               [this] { executor->copyToClipboard(); });
    addCommand(edit, tr("&Paste"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
               [this] { executor->pasteFrom(QClipboard::Clipboard); });
    addCommand(edit, tr("Paste &Selection"), {QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
               [this] { executor->pasteFrom(QClipboard::Selection); });
    edit->addSeparator();
    // The link under the last click or the pointer; without one there is nothing to do.
    QAction *copyLink = addCommand(edit, tr("Copy &Link"), {}, [this] { linkOpener->copyLink(); });
    QAction *openLink = addCommand(edit, tr("&Open Link"), {}, [this] { linkOpener->openLink(); });
    for (QAction *action : {copyLink, openLink}) {
        // The starting state is set by hand because currentAvailable is emitted only when a link
        // comes or goes, not on connection.
        action->setEnabled(linkOpener->currentLink().has_value());
        connect(linkOpener, &LinkOpener::currentAvailable, action, &QAction::setEnabled);
    }
    addCommand(edit, tr("Select Last &Output"), {}, [this] {
        executor->selectLastOutput();
        // Its start brought into view when it is not shown.
        const TerminalSelection &selected = terminalScreen->selection();
        const qint64 top = topLine(terminal, terminalScreen);
        const qint64 start = selected.start().line;
        // The view shows lines top to top + rows - 1. With top 480 and 24 rows, a start at 503
        // leaves the view alone and one at 504 scrolls. An empty selection moves nothing.
        if (!selected.isEmpty() && (start < top || start >= top + terminalScreen->rows()))
            scrollToLine(terminal, terminalScreen, start);
    });
    findCommand = addCommand(edit, tr("&Find..."), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
                             [this] { findBar()->open(); });
    edit->addSeparator();
    pasteClipboardCommand = edit->addAction(tr("Paste Action Inserts the C&lipboard"));
    pasteClipboardCommand->setCheckable(true);
    pasteClipboardCommand->setToolTip(
        tr("Paste bindings insert the clipboard instead of the primary selection"));
    connect(pasteClipboardCommand, &QAction::toggled, this, [this](bool on) {
        executor->setPastesClipboard(on);
        saveHostSettings();
    });
}

void HostWindow::buildViewMenu(QMenu *view)
{
    logCommand = view->addAction(tr("Sent to Host &Log"));
    logCommand->setCheckable(true);
    logCommand->setChecked(options.showLog);
    // The box follows later toggles only; setting the first check above does not reach it. logBox
    // must already be made, as a connection to a null receiver is not established.
    connect(logCommand, &QAction::toggled, logBox, &QWidget::setVisible);
    mouseBindingsCommand = addCommand(view, tr("&Mouse Bindings"), {}, [this] {
        // Qt sets WA_Moved once a window has been moved explicitly, which the move() below does
        // too. So this placement runs for the first opening, and later ones keep the user's
        // position.
        MouseBindingsWindow *shown = mouseBindings();
        // The first time over this window's middle, as a dialog opens; then where it was left.
        if (!shown->isVisible() && !shown->testAttribute(Qt::WA_Moved)) {
            // At the size it shows with: its layout may grow it first.
            shown->layout()->activate();
            // Its frame, not there before it first shows, as wide as this window's.
            const QRect outer = frameGeometry();
            const QRect inner = geometry();
            QRect placed = shown->geometry().marginsAdded(
                QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom()));
            placed.moveCenter(frameGeometry().center());
            if (const QScreen *on = QWidget::screen()) {
                const QRect room = on->availableGeometry();
                // Right and bottom are bounded before left and top, so a window too big for the
                // screen keeps its top left corner in view. On a screen spanning 0 to 1919, a
                // window 2200 wide is first moved to left -280, then back to 0.
                placed.moveRight(qMin(placed.right(), room.right()));
                placed.moveBottom(qMin(placed.bottom(), room.bottom()));
                placed.moveLeft(qMax(placed.left(), room.left()));
                placed.moveTop(qMax(placed.top(), room.top()));
            }
            // move() places a window by its frame's corner, which is why the frame's margins were
            // added to the rectangle.
            shown->move(placed.topLeft());
        }
        // All three calls are needed: show() does nothing for a window already open behind others,
        // and raise() alone does not give it the keyboard.
        shown->show();
        shown->raise();
        shown->activateWindow();
    });
    buildOverrideMenu(view);
    view->addSeparator();
    // Two keys because on many keyboards plus is the shifted equals key; either one works without
    // thinking of Shift.
    addCommand(view, tr("&Larger Font"),
               {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
               [this] { setFontSize(fontSize() + 1); });
    addCommand(view, tr("&Smaller Font"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
               [this] { setFontSize(fontSize() - 1); });
    // Only the size goes back to the default; a family picked in the font dialog stays.
    addCommand(view, tr("&Default Font Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
               [this] { setFontSize(defaultFont.pointSize()); });
    addCommand(view, tr("&Font..."), {}, [this] { chooseFont(); });
    view->addSeparator();
    // One line less than a page, so a line of the old view remains as a landmark: 24 rows scroll
    // by 23. Scrolling down uses the same distance negated.
    addCommand(view, tr("Scroll &Up a Page"), {QKeySequence(Qt::SHIFT | Qt::Key_PageUp)},
               [this] { terminal->scrollBy(terminalScreen->rows() - 1); });
    addCommand(view, tr("Scroll Do&wn a Page"), {QKeySequence(Qt::SHIFT | Qt::Key_PageDown)},
               [this] { terminal->scrollBy(1 - terminalScreen->rows()); });
    addCommand(view, tr("Scroll to the &Top"), {QKeySequence(Qt::SHIFT | Qt::Key_Home)},
               [this] { terminal->scrollBy(terminalScreen->scrollbackLines()); });
    addCommand(view, tr("Scroll to the &Bottom"), {QKeySequence(Qt::SHIFT | Qt::Key_End)},
               [this] { terminal->scrollToBottom(); });
    // To the prompts a shell marked (OSC 133), each brought to the top of the view.
    const auto toPrompt = [this](bool previous) {
        // The search starts from the top line of the view, not from the cursor, so repeated use
        // steps from prompt to prompt. A negative result means there is none that way, and the
        // view stays where it is.
        const qint64 top = topLine(terminal, terminalScreen);
        const qint64 line = previous ? PromptLines::previousPrompt(terminalScreen->grid(), top)
                                     : PromptLines::nextPrompt(terminalScreen->grid(), top);
        if (line < 0)
            statusBar()->showMessage(previous ? tr("No prompt above") : tr("No prompt below"), 3000);
        else
            scrollToLine(terminal, terminalScreen, line);
    };
    // The lambda is captured by value, since toPrompt is a local that is gone when the command
    // runs.
    addCommand(view, tr("P&revious Prompt"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)},
               [toPrompt] { toPrompt(true); });
    addCommand(view, tr("Ne&xt Prompt"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)},
               [toPrompt] { toPrompt(false); });
    view->addSeparator();
    programClipboardCommand = view->addAction(tr("Allow Programs to Set the &Clipboard"));
    programClipboardCommand->setCheckable(true);
    programClipboardCommand->setChecked(true);
    programClipboardCommand->setToolTip(
        tr("A program on the terminal may replace the clipboard and the primary selection"));
    connect(programClipboardCommand, &QAction::toggled, this, [this] { saveHostSettings(); });
}

void HostWindow::buildOverrideMenu(QMenu *view)
{
    QMenu *menu = view->addMenu(tr("&Override Modifier"));
    menu->setToolTip(tr("The modifier that makes a click the bindings' while a program has the "
                        "mouse"));
    auto *group = new QActionGroup(menu);
    // The texts are only marked for translation here; tr() looks them up when the actions are
    // made. Bit 0 is the choice of no override.
    const struct
    {
        const char *text;
        TVRE::ModifierBits bit;
    } choices[] = {{QT_TR_NOOP("&Shift"), TVRE::ShiftBit},
                   {QT_TR_NOOP("&Control"), TVRE::ControlBit},
                   {QT_TR_NOOP("&Alt"), TVRE::AltBit},
                   {QT_TR_NOOP("&None: the program gets every click"), 0}};
    for (const auto &choice : choices) {
        QAction *action = menu->addAction(tr(choice.text));
        action->setCheckable(true);
        // applyOverrideModifier finds the action to check by this value.
        action->setData(int(choice.bit));
        action->setChecked(choice.bit == TVRE::ShiftBit);
        group->addAction(action);
        // triggered rather than toggled: it fires on the user's choice but not on setChecked, so
        // showing a modifier in the menu does not set and save it again. The bit is copied, as
        // choices is local.
        connect(action, &QAction::triggered, this,
                [this, bit = choice.bit] { setOverrideModifier(bit); });
        overrideCommands.append(action);
    }
}

TVRE::ModifierBits HostWindow::overrideModifier() const
{
    return input->overrideModifier();
}

void HostWindow::setOverrideModifier(TVRE::ModifierBits bit)
{
    // The apply step alone changes the modifier without writing the settings file; only this
    // setter saves.
    applyOverrideModifier(bit);
    saveHostSettings();
}

void HostWindow::applyOverrideModifier(TVRE::ModifierBits bit)
{
    // Comes first because showMouseOwner below reads the modifier back from the input.
    input->setOverrideModifier(bit);
    for (QAction *action : std::as_const(overrideCommands)) {
        const QSignalBlocker quiet(action);
        // Every action is set, the match on and the rest off, rather than leaving that to the
        // group, because blocked signals keep the change from being announced. A bit that matches
        // no choice leaves them all unchecked.
        action->setChecked(action->data().toInt() == bit);
    }
    if (bindingsWindow)
        bindingsWindow->setOverrideModifier(bit);
    showMouseOwner();
}

// While the program has the mouse, the status bar says so and which click is still the
// bindings'.
void HostWindow::showMouseOwner()
{
    const bool programHas = terminalScreen->mouseReporting();
    const TVRE::ModifierBits bit = overrideModifier();
    const int shown = programHas ? bit : 8;
    // A repeated state ends here, which keeps frequent calls cheap. mouseOwnerShown starts at -1,
    // so the first call gets through and sets the label even when the program does not have the
    // mouse.
    if (shown == mouseOwnerShown)
        return;
    mouseOwnerShown = shown;
    // Told on changes only; a window made later gets the present state in mouseBindings().
    if (bindingsWindow)
        bindingsWindow->setProgramHasMouse(programHas);
    if (!programHas) {
        mouseOwnerLabel->setVisible(false);
        return;
    }
    // Short, so a message still has room beside it at the window's first size; the full
    // words in its tooltip.
    const QString modifier = HostCodes::modifierName(bit);
    mouseOwnerLabel->setText(bit ? tr("%1+click: bindings").arg(modifier)
                                 : tr("Mouse: program only"));
    mouseOwnerLabel->setToolTip(
        bit ? tr("The program has the mouse: %1+click for the bindings").arg(modifier)
            : tr("The program has the mouse"));
    mouseOwnerLabel->setVisible(true);
}

MouseBindingsWindow *HostWindow::mouseBindings()
{
    if (!bindingsWindow) {
        bindingsWindow = new MouseBindingsWindow(mouseTool.get(), this);
        // A new window has missed all earlier changes, so it is given the features, the modifier
        // and the mouse state here. Anything further it must follow needs both this first value
        // and an update where it changes.
        bindingsWindow->setFeatures(TVRE::HostFeatureFlags(features.flags & 0xff));
        bindingsWindow->setOverrideModifier(overrideModifier());
        bindingsWindow->setProgramHasMouse(terminalScreen->mouseReporting());
    }
    return bindingsWindow;
}

FindBar *HostWindow::findBar()
{
    if (!finder)
        finder = new FindBar(terminalScreen, terminal, executor);
    return finder;
}

void HostWindow::refreshBindings()
{
    // Does not make the window: with none open yet there is nothing to bring up to date.
    if (bindingsWindow)
        bindingsWindow->refresh();
}

int HostWindow::fontSize() const
{
    return terminal->font().pointSize();
}

void HostWindow::setFontSize(int points)
{
    QFont font = terminal->font();
    // Stepping past an end stays on it: 72 + 1 gives 72 and 4 - 1 gives 4. Family and style are
    // kept, since the present font is copied.
    font.setPointSize(qBound(MinimumFontSize, points, MaximumFontSize));
    applyFont(font);
}

void HostWindow::chooseFont()
{
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, terminal->font(), this, tr("Terminal Font"),
                                            QFontDialog::MonospacedFonts);
    // On Cancel the returned font is ignored, so nothing is set, shown or saved.
    if (chosen)
        applyFont(font);
}

// Both setFontSize and chooseFont end here, so each font change is applied, shown for three
// seconds and saved in the same way.
void HostWindow::applyFont(const QFont &font)
{
    terminal->setFont(font);
    statusBar()->showMessage(tr("Font: %1, %2 pt").arg(font.family()).arg(font.pointSize()), 3000);
    saveHostSettings();
}
