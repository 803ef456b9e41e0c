#include "hostmain.h"

#include "bindinglist.h"
#include "featureobject.h"
#include "hostcommandline.h"
#include "hostwindow.h"
#include "pluginconnection.h"
#include "screenshots.h"
#include "settingsstore.h"
#include "toolhost.h"
#include "toolinterface.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

void printLine(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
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

} // namespace

int runHost(int &argc, char **argv)
{
    const std::unique_ptr<QCoreApplication> app(
        HostCommandLine::needsWindowSystem(argc, argv) ? new QApplication(argc, argv)
                                                       : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("mouseactions-host"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MOUSEACTIONS_VERSION));

    HostCommandLine commandLine;
    switch (commandLine.parse(QCoreApplication::arguments())) {
    case HostCommandLine::Outcome::ShowHelp:
        std::fputs(commandLine.helpText().toLocal8Bit().constData(), stdout);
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
    const HostOptions options = commandLine.options();
    const QString pluginPath =
        options.pluginPath.isEmpty() ? PluginConnection::defaultPath() : options.pluginPath;
    const QString settingsFile = options.settingsFile.isEmpty() ? SettingsStore::defaultFilePath()
                                                                : options.settingsFile;

    PluginConnection plugin;
    if (!plugin.load(pluginPath)) {
        printError(plugin.errorString());
        return 1;
    }
    if (options.list)
        return listBindings(plugin, settingsFile, options.features);

    TerminalOptions terminal;
    terminal.command = options.command;
    terminal.macro = options.macro;
    terminal.exitWithCommand = options.exitWithCommand;
    // Screenshots show a fixed text, whatever the user's shell would print.
    if (!options.screenshotFolder.isEmpty())
        terminal.command = screenshotCommand();
    HostWindow window(plugin, settingsFile, options.features, terminal);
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
    window.show();
    return app->exec();
}
