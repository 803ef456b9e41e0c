#pragma once

#include "window/actionexecutor.h"
#include "pluginlink/hostcodes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QPoint>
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
    // -geometry COLSxROWS[+X+Y], in cells as xterm takes it; 0: the default size.
    int columns = 0;
    int rows = 0;
    bool positioned = false;
    QPoint position;
    // -class: the class part of the window's WM_CLASS; empty: the toolkit's default.
    QString windowClass;
    // The toolkit's and the window system's options (-display, -platform, -session, -name...)
    // as given before -e, for the application object, argv[0] not included.
    QByteArrayList toolkitArguments;
    // -display's value, which the program gets as DISPLAY, as in xterm.
    QByteArray display;
};

// The host's command line. It only parses: what the options mean is up to the caller. Everything
// after -e is the program's own argv, and is never read as the host's options.
class HostCommandLine
{
public:
    enum class Outcome { Run, ShowHelp, ShowHelpAll, ShowVersion, Error };

    HostCommandLine();

    // arguments as decodeArguments makes them, the program's name first.
    Outcome parse(const QStringList &arguments);
    HostOptions options() const { return parsed; }
    // With the toolkit's options too, for --help-all.
    QString helpText(bool all = false) const;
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
    // Splits what comes before -e into the host's own arguments and the toolkit's; the index
    // of -e, or the size. -1 for a toolkit option without its value.
    qsizetype splitArguments(const QStringList &arguments, QStringList *host);
    bool readGeometry(const QString &text);

    QCommandLineParser parser;
    std::vector<QCommandLineOption> table;
    QStringList programArguments;
    bool programGiven = false;
    HostOptions parsed;
    Outcome outcome = Outcome::Error;
    QString error;
};
