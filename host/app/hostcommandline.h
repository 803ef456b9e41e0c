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
    // Empty: the user's shell.
    QString command;
    QByteArray macro = "date\r";
    bool exitWithCommand = false;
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

    // The macro text of --macro: backslash escapes \r, \n, \t, \e, \\ and \xHH stand for
    // those bytes. False for a text that ends in a lone backslash or has an unknown escape.
    static bool parseMacro(const QString &text, QByteArray *bytes);

private:
    QCommandLineParser parser;
    QCommandLineOption pluginOption;
    QCommandLineOption featuresOption;
    QCommandLineOption settingsOption;
    QCommandLineOption listOption;
    QCommandLineOption screenshotOption;
    QCommandLineOption commandOption;
    QCommandLineOption macroOption;
    QCommandLineOption exitOption;
    HostOptions parsed;
    QString error;
};
