#pragma once

#include "hostcodes.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

struct HostOptions
{
    // Empty: the default plugin, and the default settings file.
    QString pluginPath;
    QString settingsFile;
    int features = TVRE::AllHostFeatures;
    bool list = false;
    QString screenshotFolder;
};

// The host's command line. It only parses: what the options mean is up to the caller.
class HostCommandLine
{
public:
    enum class Outcome { Run, ShowHelp, ShowVersion, Error };

    HostCommandLine();

    Outcome parse(const QStringList &arguments);
    HostOptions options() const { return parsed; }
    QString helpText() const { return parser.helpText(); }
    QString versionText() const;
    QString errorText() const { return error; }

    // Whether the arguments ask for something that needs no window system (--list, --help,
    // --version), so the host can run without a display. It looks only for those exact words.
    static bool needsWindowSystem(int argc, char **argv);

private:
    QCommandLineParser parser;
    QCommandLineOption pluginOption;
    QCommandLineOption featuresOption;
    QCommandLineOption settingsOption;
    QCommandLineOption listOption;
    QCommandLineOption screenshotOption;
    HostOptions parsed;
    QString error;
};
