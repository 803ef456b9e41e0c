#include "hostwindow.h"

#include "aboutplugindialog.h"
#include "actionexecutor.h"
#include "browserhelpviewer.h"
#include "hostcodes.h"
#include "senttohostlog.h"
#include "ptysession.h"
#include "terminalinput.h"
#include "terminalscreen.h"
#include "terminalview.h"
#include "toolinterface.h"

#include <QAction>
#include <QCloseEvent>
#include <QClipboard>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStatusBar>
#include <QVBoxLayout>

HostWindow::HostWindow(PluginConnection &plugin, const QString &settingsFile, int features,
                       const TerminalOptions &terminalOptions, QWidget *parent)
    : QMainWindow(parent),
      plugin(plugin),
      features(features),
      store(settingsFile),
      follower(&store),
      mouseTool(plugin.createTool()),
      options(terminalOptions),
      terminalScreen(new TerminalScreen(24, 80, this)),
      ptySession(new PtySession(this)),
      input(new TerminalInput(terminalScreen, this)),
      terminal(new TerminalView(terminalScreen, input)),
      log(new SentToHostLog),
      executor(new ActionExecutor(terminalScreen, ptySession, log, this)),
      help(new BrowserHelpViewer(QCoreApplication::applicationDirPath(), this)),
      eventLabel(new QLabel),
      actionLabel(new QLabel(QStringLiteral("-")))
{
    setWindowTitle(defaultTitle());
    executor->setFeatures(features);
    executor->setMacroText(options.macro);
    setCentralWidget(buildPanes());
    buildStatusBar();
    buildMenus();
    // Room for the whole screen of the pane: a window system's default size may cut it.
    resize(sizeHint());
    connectParts();
    loadSettings();
    startProgram();
    terminal->setFocus();
}

// The tool goes back to the plugin before the window stops being a ToolHost.
HostWindow::~HostWindow()
{
    mouseTool.reset();
}

QWidget *HostWindow::buildPanes()
{
    logBox = new QGroupBox(tr("Sent to host"));
    auto *logLayout = new QVBoxLayout(logBox);
    logLayout->addWidget(log);
    auto *central = new QWidget;
    auto *centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(terminal, 1);
    centralLayout->addWidget(logBox, 0);
    // The log is a few lines; the terminal takes the rest.
    const int logLine = QFontMetrics(log->font()).lineSpacing();
    log->setMinimumHeight(2 * logLine);
    logBox->setMaximumHeight(8 * logLine + 2 * logBox->fontMetrics().height());
    logBox->setVisible(options.showLog);
    return central;
}

void HostWindow::buildStatusBar()
{
    eventLabel->setObjectName(QStringLiteral("eventLabel"));
    actionLabel->setObjectName(QStringLiteral("actionLabel"));
    actionLabel->setToolTip(tr("The action bound to the last click"));
    statusBar()->addPermanentWidget(eventLabel);
    statusBar()->addPermanentWidget(actionLabel);
}

void HostWindow::connectParts()
{
    connect(ptySession, &PtySession::received, terminalScreen,
            [this](const char *bytes, qsizetype size) { terminalScreen->write(bytes, size); });
    // Answers go out while the program reads what it is sent; while it does not, the screen
    // keeps a few and drops the rest.
    const auto sendReplies = [this] {
        if (ptySession->queuedBytes() < TerminalScreen::ReplyBudget)
            ptySession->write(terminalScreen->takeReplies());
    };
    connect(terminalScreen, &TerminalScreen::repliesPending, ptySession, sendReplies);
    connect(ptySession, &PtySession::drained, terminalScreen, sendReplies);
    connect(terminalScreen, &TerminalScreen::clipboardSet, this, [](const QString &text) {
        QGuiApplication::clipboard()->setText(text);
    });
    connect(input, &TerminalInput::programBytes, ptySession,
            [this](const QByteArray &bytes) { ptySession->write(bytes); });
    connect(terminal, &TerminalView::gridResized, ptySession, &PtySession::resize);
    connect(terminalScreen, &TerminalScreen::titleChanged, this, [this](const QString &title) {
        setWindowTitle(title.isEmpty() ? defaultTitle() : title);
    });
    connect(ptySession, &PtySession::finished, this, &HostWindow::onProgramFinished);
    connect(input, &TerminalInput::hostClick, this, &HostWindow::onPaneClicked);
    connect(input, &TerminalInput::hostDrag, executor, &ActionExecutor::drag);
    connect(input, &TerminalInput::hostRelease, executor, &ActionExecutor::release);
    connect(executor, &ActionExecutor::sent, terminal, &TerminalView::scrollToBottom);
    connect(executor, &ActionExecutor::noted, this,
            [this](const QString &message) { statusBar()->showMessage(message, 5000); });
    connect(help, &BrowserHelpViewer::problem, this, &HostWindow::reportProblem);
    // Once the program ended, that stays in the status bar whenever no other message shows.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &message) {
        if (ended && message.isEmpty())
            statusBar()->showMessage(endText);
    });
}

void HostWindow::loadSettings()
{
    mouseTool->attach(this);
    // The tool shares one table per ToolHost address for as long as the plugin is loaded, so
    // a window at a former window's address would start with that window's bindings; loading
    // builds on the table, so start it from the defaults.
    mouseTool->reset();
    if (!store.read(SettingsStore::BadFile::SetAside))
        reportProblem(store.problem());
    store.loadTool(mouseTool.get());
    connect(&follower, &SettingsFollower::reloaded, this, [this] {
        mouseTool->reset();
        store.loadTool(mouseTool.get());
        statusBar()->showMessage(tr("Settings reloaded from %1").arg(store.filePath()), 5000);
    });
    connect(&follower, &SettingsFollower::problem, this, &HostWindow::reportProblem);
    follower.follow();
}

void HostWindow::startProgram()
{
    PtyProgram program = options.program;
    // Programs that talk to the window system about their terminal find it by this id, which
    // only X11 has.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        program.environment.append("WINDOWID=" + QByteArray::number(quint64(winId())));
    if (!ptySession->start(program, terminalScreen->rows(), terminalScreen->columns())) {
        input->setEnabled(false);
        startError = tr("Cannot start the terminal's program: %1").arg(ptySession->errorString());
        reportProblem(startError);
    }
}

QString HostWindow::defaultTitle() const
{
    if (!options.title.isEmpty())
        return options.title;
    const QString name = QString::fromLocal8Bit(options.program.displayName());
    return name.isEmpty() ? tr("Mouse actions host") : name;
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // What still runs is hung up now, not when the application object goes.
    ptySession->hangUp();
    QMainWindow::closeEvent(event);
}

void HostWindow::buildMenus()
{
    const auto command = [this](QMenu *menu, const QString &text, void (HostWindow::*run)()) {
        QAction *action = menu->addAction(text);
        connect(action, &QAction::triggered, this, run);
        return action;
    };

    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *quit = file->addAction(tr("&Quit"));
    // Control+Q belongs to the terminal's program.
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *settingsMenu = menuBar()->addMenu(tr("&Settings"));
    configureCommand = command(settingsMenu, tr("&Mouse Actions..."), &HostWindow::configureTool);
    resetCommand = command(settingsMenu, tr("&Reset to Defaults"), &HostWindow::resetToDefaults);

    QMenu *helpMenu = menuBar()->addMenu(tr("&Help"));
    aboutCommand = command(helpMenu, tr("About the &Plugin"), &HostWindow::showAboutPlugin);
}

void HostWindow::settingsChanged()
{
    saveSettings();
}

TVRE::HostFeatures *HostWindow::featureSource(int)
{
    return &features;
}

QString HostWindow::shownAction() const
{
    return actionLabel->text();
}

void HostWindow::configureTool()
{
    mouseTool->configure(this, help);
}

void HostWindow::resetToDefaults()
{
    mouseTool->reset();
    saveSettings();
}

void HostWindow::showAboutPlugin()
{
    AboutPluginDialog dialog(plugin.vendor(), help, this);
    dialog.exec();
}

void HostWindow::onPaneClicked(quint8 click, quint8 modifiers, quint8 button,
                               const TerminalHit &hit)
{
    const int action = mouseTool->actionForEvent(click, modifiers, button);
    const QString held = modifiers ? HostCodes::modifierName(modifiers) + QLatin1Char('+')
                                   : QString();
    eventLabel->setText(tr("%1%2 %3 click:")
                            .arg(held, HostCodes::buttonName(button),
                                 HostCodes::clickName(click)));
    actionLabel->setText(HostCodes::actionText(action));
    executor->execute(action, hit);
}

void HostWindow::onProgramFinished(int code, bool crashed)
{
    ended = true;
    input->setEnabled(false);
    endText = crashed ? tr("The program was ended by signal %1").arg(code)
                      : tr("The program exited with status %1").arg(code);
    status = crashed ? 128 + code : code;
    statusBar()->showMessage(endText);
    terminal->viewport()->update();
    if (!options.hold)
        close();
}

void HostWindow::saveSettings()
{
    if (store.saveTool(mouseTool.get())) {
        statusBar()->showMessage(tr("Settings saved to %1").arg(store.filePath()), 5000);
        return;
    }
    reportProblem(store.problem());
    // The user just chose these settings: a line in the status bar is too easily missed.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Settings"), store.problem(),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("settingsProblem"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void HostWindow::reportProblem(const QString &message)
{
    qWarning("%s", qPrintable(message));
    statusBar()->showMessage(message);
}
