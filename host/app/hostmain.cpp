#include "hostmain.h"

#include "pluginlink/bindinglist.h"
#include "pluginlink/featureobject.h"
#include "hostcommandline.h"
#include "window/hostwindow.h"
#include "window/terminalview.h"
#include "pluginlink/pluginconnection.h"
#include "processend.h"
#include "residentpages.h"
#include "screenshots.h"
#include "settings/settingsstore.h"
#include "toolhost.h"
#include "toolinterface.h"
#include "windowset.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

void printLine(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// The module built with this host when it runs from the build tree, else the installed one.
QString defaultPluginPath()
{
#ifdef MOUSEACTIONS_BUILD_PLUGIN
    if (QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath()
        == QFileInfo(QStringLiteral(MOUSEACTIONS_BUILD_HOST_DIR)).canonicalFilePath())
        return QStringLiteral(MOUSEACTIONS_BUILD_PLUGIN);
#endif
    return PluginConnection::installedPath();
}

void printError(const QString &message)
{
    printLine(stderr, QCoreApplication::applicationName() + QStringLiteral(": ") + message);
}

// A window-less ToolHost: enough to attach a tool and read its bindings.
class ListingHost : public TVRE::ToolHost
{
public:
    explicit ListingHost(int flags) : features(flags) {}
    void settingsChanged() override {}
    TVRE::HostFeatures *featureSource(int) override { return &features; }

private:
    FeatureObject features;
};

int listBindings(const PluginConnection &plugin, const QString &settingsFile, int features)
{
    ListingHost host(features);
    const ToolPointer tool = plugin.createTool();
    tool->attach(&host);
    tool->reset();
    // Listing only reads: a bad file stays where it is for the window to deal with.
    SettingsStore store(settingsFile);
    if (!store.read(SettingsStore::BadFile::Leave))
        printError(store.problem());
    store.loadTool(tool.get());
    std::fputs(BindingList::format(BindingList::query(tool.get())).toLocal8Bit().constData(),
               stdout);
    std::fflush(stdout);
    return 0;
}

// What every window takes from the command line, around the program it runs.
TerminalOptions windowOptions(const HostOptions &options, PtyProgram program)
{
    TerminalOptions terminal;
    terminal.program = std::move(program);
    terminal.program.workingDirectory = options.workingDirectory;
    if (!options.display.isEmpty())
        terminal.program.environment.append("DISPLAY=" + options.display);
    terminal.macro = options.macro;
    terminal.showLog = options.showLog;
    if (options.rows > 0) {
        terminal.rows = options.rows;
        terminal.columns = options.columns;
    }
    return terminal;
}

// What File > New Window runs: the user's shell, where and as the command line said, but for
// the first window's own program, title and --hold.
TerminalOptions nextWindowOptions(const HostOptions &options)
{
    return windowOptions(options, PtyProgram::userShell(options.login));
}

TerminalOptions terminalOptions(const HostOptions &options)
{
    PtyProgram program;
    if (!options.screenshotFolder.isEmpty()) // a fixed text, whatever the user's shell prints
        program = PtyProgram::shellCommand(screenshotCommand().toUtf8());
    else if (!options.program.isEmpty())
        program = PtyProgram::command(options.program);
    else if (!options.command.isEmpty())
        program = PtyProgram::shellCommand(options.command);
    else
        program = PtyProgram::userShell(options.login);
    TerminalOptions terminal = windowOptions(options, std::move(program));
    terminal.title = options.title;
    terminal.hold = options.hold;
    return terminal;
}

// Whether the process may end at once when its last window closed, skipping the toolkit's and
// the windows' teardown (threads joined, windows destroyed on the server): milliseconds after
// the program's end that nothing needs. Not while a settings save is still on its way, nor
// while the host owns the clipboard, which the toolkit's teardown hands to a clipboard manager;
// under a sanitizer the orderly end lets it check for leaks.
bool mayEndAtOnce(const WindowSet &windows)
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return !windows.holdsUnsavedSettings() && !(clipboard && clipboard->ownsClipboard());
}

// Dropping 30 MB of pages takes the GUI thread milliseconds: a few MB an event-loop turn, so
// that a key pressed meanwhile waits for one turn at most.
void releaseInTurns(QList<ResidentPages::Range> ranges)
{
    constexpr std::size_t BytesATurn = 2 * 1024 * 1024;
    QList<ResidentPages::Range> turn;
    std::size_t bytes = 0;
    while (!ranges.isEmpty() && (turn.isEmpty() || bytes < BytesATurn)) {
        bytes += ranges.constFirst().resident;
        turn.append(ranges.takeFirst());
    }
    ResidentPages::releaseStillMapped(turn);
    if (!ranges.isEmpty())
        QTimer::singleShot(0, qApp, [ranges] { releaseInTurns(ranges); });
}

// Once the first frame is painted, the pages only the start needed go back (ResidentPages).
class FirstPaintWatch : public QObject
{
public:
    explicit FirstPaintWatch(QWidget *view) : QObject(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Once the frame is painted. The mappings are read off the GUI thread (that takes
            // milliseconds), and released on it, where fonts and plugins are mapped and
            // unmapped, so that each is checked as still in place before its pages go.
            QTimer::singleShot(0, this, [this] {
                QThreadPool::globalInstance()->start([] {
                    QList<ResidentPages::Range> ranges = ResidentPages::releasableNow();
                    ResidentPages::trimHeap();
                    QMetaObject::invokeMethod(
                        qApp, [ranges] { releaseInTurns(ranges); }, Qt::QueuedConnection);
                });
                deleteLater();
            });
        }
        return false;
    }
};

int runWindow(PluginConnection &plugin, const QString &settingsFile, const HostOptions &options,
              QCoreApplication &app)
{
    // Qt names the window's class once, when it makes the first native window, after the
    // application's name.
    const QString applicationName = QCoreApplication::applicationName();
    if (!options.windowClass.isEmpty())
        QCoreApplication::setApplicationName(options.windowClass);
    WindowSet windows(plugin, settingsFile, options.features, nextWindowOptions(options));
    QObject::connect(&windows, &WindowSet::lastWindowClosed, &app, [&windows] {
        if (mayEndAtOnce(windows)) {
            std::fflush(nullptr);
            ProcessEnd::now(windows.exitStatus());
        }
        QCoreApplication::quit();
    });
    HostWindow &window = *windows.openFirst(terminalOptions(options));
    if (!options.windowClass.isEmpty()) {
        window.winId();
        QCoreApplication::setApplicationName(applicationName);
    }
    if (!window.programStarted()) {
        printError(window.programStartError());
        if (!options.hold)
            return window.exitStatus();
    }
    if (!options.screenshotFolder.isEmpty()) {
        QStringList written;
        QString error;
        if (!saveScreenshots(window, options.screenshotFolder, &written, &error)) {
            printError(error);
            return 1;
        }
        for (const QString &file : written)
            printLine(stdout, file);
        return 0;
    }
    if (options.positioned)
        window.move(options.position);
    new FirstPaintWatch(window.view());
    window.show();
    app.exec();
    return windows.exitStatus();
}

QtMessageHandler qtMessages = nullptr;
// What the platform plugin said while the application object was made.
QList<QPair<QtMsgType, QString>> platformMessages;

// Qt ends the process when it cannot reach a window system, after its platform plugin warned
// why. The host prints that reason as its one line and exits with 1, as for any other error.
void windowSystemMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        QString reason = text.section(QLatin1Char('\n'), 0, 0);
        for (const auto &message : platformMessages) {
            if (message.second.contains(QLatin1String("display")))
                reason = message.second;
        }
        printError(QStringLiteral("cannot open a window: ") + reason.trimmed());
        std::_Exit(1);
    }
    if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) {
        platformMessages.append({type, text});
        return;
    }
    qtMessages(type, context, text);
}

std::unique_ptr<QCoreApplication> windowApplication(int &argc, char **argv)
{
    qtMessages = qInstallMessageHandler(windowSystemMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(qtMessages);
    // The raster engine splits a fill of a few hundred lines (the scroll bar's groove) across
    // the global pool: six threads at the first frame, each with its stack and malloc arena,
    // for fills that take microseconds. One is enough, and the host uses the pool for nothing
    // else.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // No reason to stop after all: what was held back is said now.
    for (const auto &message : std::as_const(platformMessages)) {
        if (message.first != QtDebugMsg)
            qWarning("%s", qPrintable(message.second));
    }
    platformMessages.clear();
    return app;
}

} // namespace

int runHost(int &argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("mouseactions-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MOUSEACTIONS_VERSION));
    // Read before the application object exists: it would take Qt's own options out of argv,
    // and some of those may belong to the program after -e.
    HostCommandLine commandLine;
    const HostCommandLine::Outcome outcome =
        commandLine.parse(HostCommandLine::decodeArguments(argc, argv));
    const HostOptions options = commandLine.options();
    // The plugin's debug messages are for whoever works on it; QT_LOGGING_RULES still wins.
    if (!options.verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // Qt sees only the toolkit's options the command line took before -e, never the
    // program's: Qt 5 and Qt 6 take different sets out of the argv they are given.
    QByteArrayList toolkitArguments = options.toolkitArguments;
    std::vector<char *> applicationArgv = {argv[0]};
    for (QByteArray &argument : toolkitArguments)
        applicationArgv.push_back(argument.data());
    applicationArgv.push_back(nullptr);
    int applicationArgc = commandLine.needsWindowSystem() ? int(applicationArgv.size() - 1) : 1;
    const std::unique_ptr<QCoreApplication> app =
        commandLine.needsWindowSystem()
            ? windowApplication(applicationArgc, applicationArgv.data())
            : std::make_unique<QCoreApplication>(applicationArgc, applicationArgv.data());

    switch (outcome) {
    case HostCommandLine::Outcome::ShowHelp:
    case HostCommandLine::Outcome::ShowHelpAll:
        std::fputs(commandLine.helpText(outcome == HostCommandLine::Outcome::ShowHelpAll)
                       .toLocal8Bit()
                       .constData(),
                   stdout);
        return 0;
    case HostCommandLine::Outcome::ShowVersion:
        std::fputs(commandLine.versionText().toLocal8Bit().constData(), stdout);
        return 0;
    case HostCommandLine::Outcome::Error:
        printError(commandLine.errorText() + QStringLiteral(" (see --help)"));
        return 1;
    case HostCommandLine::Outcome::Run:
        break;
    }
    const QString pluginPath =
        options.pluginPath.isEmpty() ? defaultPluginPath() : options.pluginPath;
    const QString settingsFile = options.settingsFile.isEmpty() ? SettingsStore::defaultFilePath()
                                                                : options.settingsFile;
    PluginConnection plugin;
    if (!plugin.load(pluginPath)) {
        printError(plugin.errorString());
        return 1;
    }
    if (options.list)
        return listBindings(plugin, settingsFile, options.features);
    return runWindow(plugin, settingsFile, options, *app);
}
