#pragma once

#include "actionexecutor.h"
#include "hostcodes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <vector>

struct HostOptions
{
    // Empty: the default plugin, and the default settings file.
    QString pluginPath;
    QString settingsFile;
    int features = TVRE::AllHostFeatures;
    bool list = false;
    QString screenshotFolder;
    // What runs: the argv after -e, else --command's text for /bin/sh -c, else the user's
    // shell (a login shell with --login). Bytes as they were on the command line.
    QByteArrayList program;
    QByteArray command;
    bool login = false;
    QByteArray workingDirectory;
    // Empty: the program's name.
    QString title;
    bool hold = false;
    bool verbose = false;
    bool showLog = false;
    QByteArray macro = ActionExecutor::DefaultMacro;
};

// The host's command line. It only parses: what the options mean is up to the caller. Everything
// after -e is the program's own argv, and is never read as the host's options.
class HostCommandLine
{
public:
    enum class Outcome { Run, ShowHelp, ShowVersion, Error };

    HostCommandLine();

    // arguments as decodeArguments makes them, the program's name first.
    Outcome parse(const QStringList &arguments);
    HostOptions options() const { return parsed; }
    QString helpText() const;
    QString versionText() const;
    QString errorText() const { return error; }
    // Whether what the last parse asked for opens a window: a run, but not --list, nor help,
    // the version or an error, which the host prints without a display.
    bool needsWindowSystem() const { return outcome == Outcome::Run && !parsed.list; }

    // The arguments as text without losing a byte: what is not UTF-8 is carried in unpaired
    // surrogates, one per byte, and encodeArgument gives the bytes back.
    static QStringList decodeArguments(int argc, char **argv);
    static QByteArray encodeArgument(const QString &argument);

    // The macro text of --macro: backslash escapes \r, \n, \t, \e, \\ and \xHH stand for
    // those bytes. False for a text that ends in a lone backslash or has an unknown escape.
    static bool parseMacro(const QString &text, QByteArray *bytes);

private:
    Outcome fail(const QString &message);
    Outcome readValues();
    Outcome readProgram();
    // Where the host's own arguments end: the index of -e, or the size.
    qsizetype programStart(const QStringList &arguments) const;

    QCommandLineParser parser;
    std::vector<QCommandLineOption> table;
    QStringList programArguments;
    bool programGiven = false;
    HostOptions parsed;
    Outcome outcome = Outcome::Error;
    QString error;
};
