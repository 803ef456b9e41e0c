#include "hostwindow.h"

#include "aboutplugindialog.h"
#include "actionexecutor.h"
#include "browserhelpviewer.h"
#include "foregroundjob.h"
#include "pluginlink/bindinghints.h"
#include "pluginlink/hostcodes.h"
#include "hostdata.h"
#include "linkopener.h"
#include "senttohostlog.h"
#include "pty/ptysession.h"
#include "session/terminalsession.h"
#include "terminalinput.h"
#include "terminal/terminalscreen.h"
#include "terminalview.h"
#include "toolinterface.h"
#include "windowsettings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

HostWindow::HostWindow(PluginConnection &plugin, const QString &settingsFile, int features,
                       const TerminalOptions &terminalOptions, QWidget *parent)
    : QMainWindow(parent),
      plugin(plugin),
      features(features),
      store(settingsFile),
      mouseTool(plugin.createTool()),
      options(terminalOptions),
      terminalScreen(new TerminalScreen(options.rows, options.columns, this)),
      ptySession(new PtySession(this)),
      input(new TerminalInput(terminalScreen, this)),
      terminal(new TerminalView(terminalScreen, input)),
      log(new SentToHostLog),
      executor(new ActionExecutor(terminalScreen, ptySession, log, this)),
      help(new BrowserHelpViewer(HostData::folder(), this)),
      eventLabel(new QLabel),
      actionLabel(new QLabel(QStringLiteral("-"))),
      mouseOwnerLabel(new QLabel)
{
    setWindowTitle(defaultTitle());
    defaultFont = terminal->font();
    executor->setFeatures(features);
    executor->setMacroText(options.macro);
    linkOpener = new LinkOpener(terminal, terminalScreen, this);
    setCentralWidget(buildPanes());
    buildStatusBar();
    buildMenus();
    // Room for the whole screen of the pane: a window system's default size may cut it.
    resize(sizeHint());
    connectParts();
    loadSettings();
    startProgram();
    // After the program started, which need not wait for it: the icon the host installs beside
    // its data, not searched for in the icon themes, which would load every image format
    // plugin of the toolkit first.
    setWindowIcon(QIcon(QPixmap(HostData::iconFile(), "PNG")));
    terminal->setFocus();
}

// The tool goes back to the plugin before the window stops being a ToolHost.
HostWindow::~HostWindow()
{
    // The view loses the focus while it is destroyed: no focus report goes to the program of
    // a window that is half gone.
    input->setEnabled(false);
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
    mouseOwnerLabel->setObjectName(QStringLiteral("mouseOwnerLabel"));
    mouseOwnerLabel->setVisible(false);
    statusBar()->addPermanentWidget(mouseOwnerLabel);
    statusBar()->addPermanentWidget(eventLabel);
    statusBar()->addPermanentWidget(actionLabel);
}

void HostWindow::connectParts()
{
    // The program's output to the screen, and the screen's answers back as the program reads.
    new TerminalSession(ptySession, terminalScreen, this);
    connect(ptySession, &PtySession::receivedAll, terminal, &TerminalView::showOutputNow);
    connect(terminalScreen, &TerminalScreen::clipboardSet, this, &HostWindow::setProgramClipboard);
    connect(input, &TerminalInput::programBytes, ptySession,
            [this](const QByteArray &bytes) { ptySession->write(bytes); });
    connect(terminal, &TerminalView::gridResized, ptySession, &PtySession::resize);
    connect(terminalScreen, &TerminalScreen::titleChanged, this, [this](const QString &title) {
        setWindowTitle(title.isEmpty() ? defaultTitle() : title);
    });
    connect(ptySession, &PtySession::finished, this, &HostWindow::onProgramFinished);
    connect(terminalScreen, &TerminalScreen::bell, this, &HostWindow::ringBell);
    connect(terminalScreen, &TerminalScreen::changed, this, &HostWindow::showMouseOwner);
    connect(input, &TerminalInput::hostClick, this, &HostWindow::onPaneClicked);
    connect(linkOpener, &LinkOpener::hovered, this, [this](const QString &target) {
        if (target.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(target);
    });
    connect(input, &TerminalInput::clickToProgram, this,
            [this](quint8 click, quint8 modifiers, quint8 button) {
                showClick(click, modifiers, button, tr("to the program"));
            });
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
    loadHostSettings();
    connect(&store, &SettingsKeeper::reloaded, this, [this] {
        mouseTool->reset();
        store.loadTool(mouseTool.get());
        loadHostSettings();
        refreshBindings();
        statusBar()->showMessage(tr("Settings reloaded from %1").arg(store.filePath()), 5000);
    });
    connect(&store, &SettingsKeeper::unusable, this, &HostWindow::reportProblem);
    connect(&store, &SettingsKeeper::saved, this, [this](SettingsKeeper::Report report) {
        if (report == SettingsKeeper::Report::ToUser)
            statusBar()->showMessage(tr("Settings saved to %1").arg(store.filePath()), 5000);
    });
    connect(&store, &SettingsKeeper::notSaved, this, &HostWindow::reportNotSaved);
    store.follow();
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
        startError = ptySession->errorString();
        status = ptySession->startFailureStatus();
        // Whoever made the window prints it; a held window shows it as the program's end.
        ended = true;
        endText = startError;
        // It may name the program as typed: no control character reaches the screen.
        QString shown = startError;
        for (QChar &character : shown) {
            if (character.category() == QChar::Other_Control)
                character = QLatin1Char('?');
        }
        // Once the window is shown and the screen has its size, so the line wraps where the
        // user sees it.
        QTimer::singleShot(0, this, [this, shown] {
            terminalScreen->write(shown.toUtf8() + "\r\n");
            terminal->showOutputNow();
        });
        statusBar()->showMessage(endText);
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
    if (!closeAfterAsking()) {
        event->ignore();
        return;
    }
    closeConfirmed = false;
    // What still runs is hung up now, not when the application object goes.
    ptySession->hangUp();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// True when the window may close now. A job of the program's other than the program itself
// (a shell's command, not its prompt) would end unseen: ask, and close again on Close.
bool HostWindow::closeAfterAsking()
{
    if (closeConfirmed || !askBeforeClosingCommand->isChecked())
        return true;
    const ForegroundJob job = ForegroundJob::of(*ptySession);
    if (!job.exists())
        return true;
    if (findChild<QMessageBox *>(QStringLiteral("closeQuestion")))
        return false; // already asked
    const QString name =
        job.name.isEmpty() ? tr("A program") : QStringLiteral("\"%1\"").arg(job.name);
    auto *question = new QMessageBox(
        QMessageBox::Question, tr("Close this window?"),
        tr("%1 is still running in this window. Closing the window ends it.").arg(name),
        QMessageBox::Close | QMessageBox::Cancel, this);
    question->setObjectName(QStringLiteral("closeQuestion"));
    // The name is the program's choice: never markup.
    question->setTextFormat(Qt::PlainText);
    question->setDefaultButton(QMessageBox::Cancel);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    connect(question, &QMessageBox::finished, this, [this](int answer) {
        if (answer != QMessageBox::Close)
            return;
        closeConfirmed = true;
        // Once the question has gone, so the window closes alone.
        QTimer::singleShot(0, this, &QWidget::close);
    });
    question->open();
    return false;
}

// An OSC 52 write, to the selections it names that this system has. Text from the program is
// put there as it came: a paste makes it safe. Refused writes say so, briefly: one that vanished
// without a word would look like the program's fault.
void HostWindow::setProgramClipboard(const QString &text, int targets)
{
    if (!programClipboardCommand->isChecked()) {
        statusBar()->showMessage(
            tr("The program's clipboard write was refused (View > Allow Programs to Set the "
               "Clipboard)"),
            5000);
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto write = [&](QClipboard::Mode mode) {
        if (text.isEmpty())
            clipboard->clear(mode);
        else
            clipboard->setText(text, mode);
    };
    bool written = false;
    if (targets & TerminalScreen::Clipboard) {
        write(QClipboard::Clipboard);
        written = true;
    }
    if ((targets & TerminalScreen::PrimarySelection) && clipboard->supportsSelection()) {
        write(QClipboard::Selection);
        written = true;
    }
    // Characters as the user counts them, not UTF-16 units.
    if (written)
        statusBar()->showMessage(
            tr("The program set the clipboard: %1 characters").arg(text.toUcs4().size()), 5000);
}

void HostWindow::settingsChanged()
{
    refreshBindings();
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
    refreshBindings();
    saveSettings();
}

void HostWindow::askToResetDefaults()
{
    auto *question = new QMessageBox(
        QMessageBox::Question, tr("Reset to Defaults"),
        tr("Replace every mouse binding with the defaults and save them?"),
        QMessageBox::Reset | QMessageBox::Cancel, this);
    question->setObjectName(QStringLiteral("resetQuestion"));
    question->setDefaultButton(QMessageBox::Cancel);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowModality(Qt::WindowModal);
    connect(question, &QMessageBox::finished, this, [this](int answer) {
        if (answer == QMessageBox::Reset)
            resetToDefaults();
    });
    question->open();
}

void HostWindow::showAboutHost()
{
    QMessageBox::about(
        this, tr("About %1").arg(QCoreApplication::applicationName()),
        tr("<p><b>%1 %2</b></p><p>The reference terminal host of the mouse actions tool plugin: "
           "a terminal whose clicks are looked up in the plugin's bindings.</p>"
           "<p>Free software under the MIT licence; its text is in %3.</p>")
            .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                 HostData::licenceFile().toHtmlEscaped()));
}

void HostWindow::showAboutPlugin()
{
    AboutPluginDialog dialog(plugin.vendor(), help, this, plugin.metadata());
    dialog.exec();
}

void HostWindow::showClick(quint8 click, quint8 modifiers, quint8 button, const QString &outcome)
{
    const QString held = modifiers ? HostCodes::modifierName(modifiers) + QLatin1Char('+')
                                   : QString();
    eventLabel->setText(tr("%1%2 %3 click:")
                            .arg(held, HostCodes::buttonName(button),
                                 HostCodes::clickName(click)));
    actionLabel->setText(outcome);
}

void HostWindow::onPaneClicked(quint8 click, quint8 modifiers, quint8 button,
                               const TerminalHit &hit)
{
    if (linkOpener->takeClick(click, modifiers, button, hit)) {
        showClick(click, modifiers, button, tr("Open Link"));
        return;
    }
    const int action =
        BindingHints::actionOf(mouseTool->actionForEvent(click, modifiers, button), click, button);
    executor->execute(action, hit);
    // What the click changed is shown first: the labels, painted with it, would hold it back
    // by a fifth of a millisecond.
    terminal->showOutputNow();
    showClick(click, modifiers, button, HostCodes::actionText(action));
}

// As xterm with bellIsUrgent: a window in the background also asks for attention, which the
// desktop shows on its task bar until the window is raised.
void HostWindow::ringBell()
{
    QApplication::beep();
    const bool urgent = !isActiveWindow();
    if (urgent)
        QApplication::alert(this);
    emit bellRang(urgent);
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

void HostWindow::loadHostSettings()
{
    const WindowSettings settings = WindowSettings::read(store.root());
    QFont font = defaultFont;
    if (settings.fontSize > 0) {
        font.setFamily(settings.fontFamily);
        font.setPointSize(qBound(MinimumFontSize, settings.fontSize, MaximumFontSize));
    }
    if (terminal->font() != font)
        terminal->setFont(font);
    const QSignalBlocker quiet(pasteClipboardCommand);
    pasteClipboardCommand->setChecked(settings.pasteClipboard);
    executor->setPastesClipboard(settings.pasteClipboard);
    const QSignalBlocker quietClipboard(programClipboardCommand);
    programClipboardCommand->setChecked(settings.programClipboard);
    const QSignalBlocker quietAsking(askBeforeClosingCommand);
    askBeforeClosingCommand->setChecked(settings.askBeforeClosing);
    applyOverrideModifier(settings.overrideModifier);
    const QSignalBlocker quietLinks(clickOpensLinksCommand);
    clickOpensLinksCommand->setChecked(settings.clickOpensLinks);
    linkOpener->setClickOpens(settings.clickOpensLinks);
}

void HostWindow::saveHostSettings()
{
    WindowSettings settings;
    if (terminal->font() != defaultFont) {
        settings.fontFamily = terminal->font().family();
        settings.fontSize = terminal->font().pointSize();
    }
    settings.pasteClipboard = executor->pastesClipboard();
    settings.programClipboard = programClipboardCommand->isChecked();
    settings.askBeforeClosing = askBeforeClosingCommand->isChecked();
    settings.overrideModifier = overrideModifier();
    settings.clickOpensLinks = clickOpensLinksCommand->isChecked();
    store.saveElements(settings.written(), SettingsKeeper::Report::Quietly);
}

void HostWindow::saveSettings()
{
    store.saveTool(mouseTool.get(), SettingsKeeper::Report::ToUser);
}

void HostWindow::reportNotSaved(const QString &problem, SettingsKeeper::Report report)
{
    reportProblem(problem);
    if (report != SettingsKeeper::Report::ToUser)
        return;
    // The user just chose these settings: a line in the status bar is too easily missed.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Settings"), problem,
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
