#include "hostwindow.h"

#include "findbar.h"
#include "terminal/terminalscreen.h"
#include "terminalview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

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
    connect(askBeforeClosingCommand, &QAction::toggled, this, [this] { saveHostSettings(); });

    QMenu *helpMenu = menuBar()->addMenu(tr("&Help"));
    aboutCommand = addCommand(helpMenu, tr("About the &Plugin"), {}, [this] { showAboutPlugin(); });
    addCommand(helpMenu, tr("About the &Host"), {}, [this] { showAboutHost(); });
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
    finder = new FindBar(terminalScreen, terminal, executor);
    findCommand = addCommand(edit, tr("&Find..."), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
                             [this] { finder->open(); });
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
    connect(logCommand, &QAction::toggled, logBox, &QWidget::setVisible);
    view->addSeparator();
    addCommand(view, tr("&Larger Font"),
               {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)},
               [this] { setFontSize(fontSize() + 1); });
    addCommand(view, tr("&Smaller Font"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
               [this] { setFontSize(fontSize() - 1); });
    addCommand(view, tr("&Default Font Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
               [this] { setFontSize(defaultFont.pointSize()); });
    addCommand(view, tr("&Font..."), {}, [this] { chooseFont(); });
    view->addSeparator();
    addCommand(view, tr("Scroll &Up a Page"), {QKeySequence(Qt::SHIFT | Qt::Key_PageUp)},
               [this] { terminal->scrollBy(terminalScreen->rows() - 1); });
    addCommand(view, tr("Scroll Do&wn a Page"), {QKeySequence(Qt::SHIFT | Qt::Key_PageDown)},
               [this] { terminal->scrollBy(1 - terminalScreen->rows()); });
    addCommand(view, tr("Scroll to the &Top"), {QKeySequence(Qt::SHIFT | Qt::Key_Home)},
               [this] { terminal->scrollBy(terminalScreen->scrollbackLines()); });
    addCommand(view, tr("Scroll to the &Bottom"), {QKeySequence(Qt::SHIFT | Qt::Key_End)},
               [this] { terminal->scrollToBottom(); });
    view->addSeparator();
    programClipboardCommand = view->addAction(tr("Allow Programs to Set the &Clipboard"));
    programClipboardCommand->setCheckable(true);
    programClipboardCommand->setChecked(true);
    programClipboardCommand->setToolTip(
        tr("A program on the terminal may replace the clipboard and the primary selection"));
    connect(programClipboardCommand, &QAction::toggled, this, [this] { saveHostSettings(); });
}

int HostWindow::fontSize() const
{
    return terminal->font().pointSize();
}

void HostWindow::setFontSize(int points)
{
    QFont font = terminal->font();
    font.setPointSize(qBound(MinimumFontSize, points, MaximumFontSize));
    applyFont(font);
}

void HostWindow::chooseFont()
{
    bool chosen = false;
    const QFont font = QFontDialog::getFont(&chosen, terminal->font(), this, tr("Terminal Font"),
                                            QFontDialog::MonospacedFonts);
    if (chosen)
        applyFont(font);
}

void HostWindow::applyFont(const QFont &font)
{
    terminal->setFont(font);
    statusBar()->showMessage(tr("Font: %1, %2 pt").arg(font.family()).arg(font.pointSize()), 3000);
    saveHostSettings();
}
