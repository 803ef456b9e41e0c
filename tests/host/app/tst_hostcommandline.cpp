#include "hosttestsupport.h"

#include "app/hostcommandline.h"
#include "hostidentifiers.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QStringList errorLines;

    QByteArray errors() const { return errorLines.join(QLatin1Char('\n')).toLocal8Bit(); }
    // No error line when error is empty; otherwise one, containing error.
    bool errorsMatch(const QString &error) const
    {
        return error.isEmpty() ? errorLines.isEmpty()
                               : errorLines.size() == 1 && errorLines.first().contains(error);
    }
};

const char PluginDebugLine[] = "MouseActionTool::load";

// The offscreen platform's note when a window is shown is not the host's output. The plugin's
// debug line is, when it shows: the host keeps it back unless asked.
QStringList hostLines(const QByteArray &output)
{
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        if (!line.isEmpty()
            && line != QLatin1String("This plugin does not support propagateSizeHints()"))
            lines << line;
    }
    return lines;
}

// The host runs with its own configuration and runtime folders, so that neither the user's
// settings nor a missing runtime folder's warning get into the results. variables: NAME=VALUE
// to set, NAME alone to unset.
Run runIn(const QString &home, const QString &program, const QStringList &arguments,
          const QStringList &variables = QStringList())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    for (const QString &variable : variables) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        if (equals < 0)
            environment.remove(variable);
        else
            environment.insert(variable.left(equals), variable.mid(equals + 1));
    }
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        result.errorLines << QStringLiteral("did not finish: %1").arg(process.errorString());
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.errorLines = hostLines(process.readAllStandardError());
    return result;
}

QString pluginsFolder()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
}

const char DefaultTable[] = "Button  Click   Modifiers      Action\n"
                            "Left    single  -              Select\n"
                            "Left    single  Shift          Extend Selection\n"
                            "Left    single  Control        Paste\n"
                            "Left    single  Shift+Control  Copy Paste\n"
                            "Left    single  Alt            Select Rect\n"
                            "Left    double  -              Move Cursor\n"
                            "Right   single  -              Copy\n"
                            "Right   single  Alt            Send CR\n"
                            "Right   double  -              Cursor Select\n"
                            "Right   double  Shift          Select Word\n"
                            "Right   double  Shift+Control  Select Line\n"
                            "Middle  single  -              Paste\n";

} // namespace

class tst_HostCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void list_data();
    void list();
    void pluginFailures_data();
    void pluginFailures();
    void options_data();
    void options();
    void programs_data();
    void programs();
    void commandLineBytes_data();
    void commandLineBytes();
    void withoutDisplay_data();
    void withoutDisplay();
    void macroText_data();
    void macroText();
    void screenshots();
    void installedHostFindsInstalledPlugin();

private:
    void checkRun();
    Run run(const QString &program, const QStringList &arguments) const
    {
        return runIn(scratch->path(), program, arguments);
    }
    Run runHost(const QStringList &arguments, const QStringList &variables = QStringList()) const
    {
        return runIn(scratch->path(), HostTest::hostExecutable(), arguments, variables);
    }

    std::unique_ptr<QTemporaryDir> scratch;
    QString settingsPath;
};

void tst_HostCommandLine::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY2(scratch->isValid(), "no temporary folder");
    settingsPath = scratch->filePath(QStringLiteral("settings.xml"));
}

void tst_HostCommandLine::list_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("messages");

    QTest::newRow("no settings file: the defaults")
        << QByteArray() << QString::fromLatin1(DefaultTable) << 0;
    QTest::newRow("a file with two bindings")
        << QByteArray("<settings><element name=\"Mouse Actions\"><element name=\"MouseSettings\">"
                      "<element name=\"Max\" value=\"3\"/>"
                      "<element name=\"ID\" value=\"2113\"/><element name=\"Act\" value=\"15\"/>"
                      "<element name=\"ID\" value=\"1924\"/><element name=\"Act\" value=\"17\"/>"
                      "</element></element></settings>")
        << QStringLiteral("Button  Click   Modifiers  Action\n"
                          "Right   double  Shift      Send Key Word to Host\n"
                          "Middle  single  Alt        Select and Copy Rect\n")
        << 0;
    QTest::newRow("a corrupt file: one message, the defaults")
        << QByteArray("<settings><element") << QString::fromLatin1(DefaultTable) << 1;
}

void tst_HostCommandLine::list()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, table);
    QFETCH(int, messages);
    if (!file.isEmpty())
        QVERIFY(HostTest::writeFile(settingsPath, file));

    const Run result =
        runHost({QStringLiteral("--list"), QStringLiteral("--settings"), settingsPath});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, table);
    QVERIFY2(result.errorLines.size() == messages, result.errors().constData());
    // Listing only reads: a bad file stays where it is, and nothing new is written.
    QCOMPARE(HostTest::readFile(settingsPath), file);
    QVERIFY(!QFile::exists(settingsPath + QStringLiteral(".bad")));
}

void tst_HostCommandLine::pluginFailures_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("missing/libos_mouseactionplugin.so")
                             << QStringLiteral("The shared library was not found.");
    QTest::newRow("not a library") << QStringLiteral("settings.xml") << QStringLiteral("ELF");
    QTest::newRow("a Qt plugin of another kind")
        << pluginsFolder() + QStringLiteral("/platforms/libqoffscreen.so")
        << QStringLiteral("it is a plugin for another interface than " TOOL_PLUGIN_INTERFACE_IID);
}

void tst_HostCommandLine::pluginFailures()
{
    QFETCH(QString, plugin);
    QFETCH(QString, reason);
    QVERIFY(HostTest::writeFile(settingsPath, "<settings/>"));
    const QString path = QDir(scratch->path()).absoluteFilePath(plugin);
    if (path.contains(QStringLiteral("libqoffscreen")) && !QFile::exists(path))
        QSKIP("Qt's offscreen platform plugin is not installed where QLibraryInfo says");

    const Run result = runHost({QStringLiteral("--plugin"), path, QStringLiteral("--list")});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.errorLines.size() == 1, result.errors().constData());
    QVERIFY2(result.errorLines.first().contains(path)
                 && result.errorLines.first().contains(reason),
             qPrintable(result.errorLines.first()));
}

void tst_HostCommandLine::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");   // contained in stdout
    QTest::addColumn<QString>("error"); // contained in the one line on stderr; empty: none

    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                            << QStringLiteral("--screenshot <folder>") << QString();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << QStringLiteral("mouseactions-host 1.0.0\n") << QString();
    QTest::newRow("features that are no number")
        << QStringList{QStringLiteral("--features"), QStringLiteral("all"),
                       QStringLiteral("--list")}
        << 1 << QString() << QStringLiteral("--features takes a number from 0 to 255");
    QTest::newRow("features above 8 bits")
        << QStringList{QStringLiteral("--features"), QStringLiteral("256"),
                       QStringLiteral("--list")}
        << 1 << QString() << QStringLiteral("--features takes a number");
    QTest::newRow("an unknown option") << QStringList{QStringLiteral("--lst")} << 1 << QString()
                                       << QStringLiteral("lst");
    QTest::newRow("--help names -e") << QStringList{QStringLiteral("--help")} << 0
                                     << QStringLiteral("-e <program> [arguments...]") << QString();
    QTest::newRow("--macro with an unknown escape")
        << QStringList{QStringLiteral("--macro"), QStringLiteral("ls\\q")} << 1 << QString()
        << QStringLiteral("--macro: bad escape");
    QTest::newRow("an empty --command")
        << QStringList{QStringLiteral("--command"), QStringLiteral(" ")} << 1 << QString()
        << QStringLiteral("--command needs a command line");
    QTest::newRow("the plugin's debug line only with --verbose")
        << QStringList{QStringLiteral("--verbose"), QStringLiteral("--list")} << 0
        << QStringLiteral("Action") << QString::fromLatin1(PluginDebugLine);
    QTest::newRow("a stray argument")
        << QStringList{QStringLiteral("--list"), QStringLiteral("extra")} << 1 << QString()
        << QStringLiteral("extra");
    QTest::newRow("--help names --help-all")
        << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("--help-all")
        << QString();
    QTest::newRow("--help-all prints Qt's and X's options")
        << QStringList{QStringLiteral("--help-all")} << 0
        << QStringLiteral("-geometry <COLSxROWS[+X+Y]>") << QString();
    QTest::newRow("--help-all prints the host's options too")
        << QStringList{QStringLiteral("--help-all")} << 0
        << QStringLiteral("--screenshot <folder>") << QString();
    QTest::newRow("-geometry with no rows")
        << QStringList{QStringLiteral("-geometry"), QStringLiteral("80x")} << 1 << QString()
        << QStringLiteral("mouseactions-host: -geometry takes COLSxROWS[+X+Y]");
    QTest::newRow("-geometry of no columns")
        << QStringList{QStringLiteral("-geometry"), QStringLiteral("0x24")} << 1 << QString()
        << QStringLiteral("-geometry takes COLSxROWS[+X+Y]");
    QTest::newRow("-geometry in pixels, as Qt's")
        << QStringList{QStringLiteral("-geometry"), QStringLiteral("640x480+0+0x")} << 1
        << QString() << QStringLiteral("-geometry takes COLSxROWS[+X+Y]");
    QTest::newRow("-display without its value")
        << QStringList{QStringLiteral("-display")} << 1 << QString()
        << QStringLiteral("Missing value after '-display'");
}

void tst_HostCommandLine::options()
{
    checkRun();
}

// What runs, and the host's exit status, which is its program's.
void tst_HostCommandLine::programs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("error");

    QTest::newRow("the host exits with its --command's status")
        << QStringList{QStringLiteral("--command"), QStringLiteral("printf done; exit 5")} << 5
        << QString() << QString();
    QTest::newRow("--exit-with-command, the default, still taken")
        << QStringList{QStringLiteral("--exit-with-command"), QStringLiteral("--command"),
                       QStringLiteral("exit 4")}
        << 4 << QString() << QString();
    QTest::newRow("a program killed by signal 9: 128 + 9")
        << QStringList{QStringLiteral("--command"), QStringLiteral("kill -9 $$")} << 137
        << QString() << QString();
    QTest::newRow("-e runs its argv, found in PATH, and its status is the host's")
        << QStringList{QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("exit $#"), QStringLiteral("zero"), QStringLiteral("one"),
                       QStringLiteral("two words")}
        << 2 << QString() << QString();
    QTest::newRow("after -e, the host's options are the program's")
        << QStringList{QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("[ \"$0\" = --list ] && exit 3"), QStringLiteral("--list")}
        << 3 << QString() << QString();
    QTest::newRow("an option's value may read -e")
        << QStringList{QStringLiteral("-T"), QStringLiteral("-e"), QStringLiteral("-e"),
                       QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exit 6")}
        << 6 << QString() << QString();
    QTest::newRow("--title and -T") << QStringList{QStringLiteral("--title"), QStringLiteral("t"),
                                                   QStringLiteral("--command"), QStringLiteral("exit 0")}
                                    << 0 << QString() << QString();
    QTest::newRow("-e with no program")
        << QStringList{QStringLiteral("-e")} << 1 << QString()
        << QStringLiteral("-e needs a program to run");
    QTest::newRow("-e of a program nowhere in PATH: 127, as the shells")
        << QStringList{QStringLiteral("-e"), QStringLiteral("no-such-program-anywhere")} << 127
        << QString()
        << QStringLiteral("mouseactions-host: no program 'no-such-program-anywhere' found");
    QTest::newRow("-e of a path to no file: 127")
        << QStringList{QStringLiteral("-e"), QStringLiteral("/nonexistent/program")} << 127
        << QString()
        << QStringLiteral("mouseactions-host: cannot run '/nonexistent/program': No such file");
    QTest::newRow("-e of a file that is not executable: 126")
        << QStringList{QStringLiteral("-e"), QStringLiteral("/etc/passwd")} << 126 << QString()
        << QStringLiteral("mouseactions-host: cannot run '/etc/passwd': Permission denied");
    QTest::newRow("-e of a folder: 126")
        << QStringList{QStringLiteral("-e"), QStringLiteral("/")} << 126 << QString()
        << QStringLiteral("mouseactions-host: cannot run '/'");
    QTest::newRow("-e and --command")
        << QStringList{QStringLiteral("--command"), QStringLiteral("true"), QStringLiteral("-e"),
                       QStringLiteral("true")}
        << 1 << QString() << QStringLiteral("-e and --command both name a program");
    QTest::newRow("--login with -e")
        << QStringList{QStringLiteral("-l"), QStringLiteral("-e"), QStringLiteral("true")} << 1
        << QString() << QStringLiteral("--login is for the shell");
    QTest::newRow("--working-directory starts the program there")
        << QStringList{QStringLiteral("--working-directory"), QStringLiteral("/"),
                       QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("[ \"$(pwd -P)\" = / ] && exit 8")}
        << 8 << QString() << QString();
    QTest::newRow("--working-directory that does not exist")
        << QStringList{QStringLiteral("--working-directory"), QStringLiteral("/nonexistent/x"),
                       QStringLiteral("-e"), QStringLiteral("true")}
        << 1 << QString()
        << QStringLiteral(
               "mouseactions-host: --working-directory: '/nonexistent/x' does not exist");
    QTest::newRow("--working-directory that is a file")
        << QStringList{QStringLiteral("--working-directory"), QStringLiteral("/etc/passwd"),
                       QStringLiteral("-e"), QStringLiteral("true")}
        << 1 << QString()
        << QStringLiteral("--working-directory: '/etc/passwd' is not a folder");
    // The superuser may enter any folder: this case is only one for other users.
    if (::geteuid() != 0 && ::access("/root", F_OK) == 0 && ::access("/root", X_OK) != 0) {
        QTest::newRow("--working-directory without permission")
            << QStringList{QStringLiteral("--working-directory"), QStringLiteral("/root"),
                           QStringLiteral("-e"), QStringLiteral("true")}
            << 1 << QString()
            << QStringLiteral("--working-directory: no permission to enter '/root'");
    }

    // Qt's and X's usual options, before -e; after it, they are the program's.
    QTest::newRow("-platform is Qt's, not -p -l -a...")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"),
                       QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("exit 5")}
        << 5 << QString() << QString();
    QTest::newRow("-display, -session, -name, -class and -title before -e; DISPLAY is -display's")
        << QStringList{QStringLiteral("-display"), QStringLiteral(":0"), QStringLiteral("-session"),
                       QStringLiteral("1a2b3c"), QStringLiteral("-name"), QStringLiteral("term"),
                       QStringLiteral("-class"), QStringLiteral("Term"), QStringLiteral("-title"),
                       QStringLiteral("t"), QStringLiteral("-reverse"), QStringLiteral("-e"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("[ \"$DISPLAY\" = :0 ] && exit 4")}
        << 4 << QString() << QString();
    // The pty's size follows the window's once it is shown.
    const QString waitForSize = QStringLiteral(
        "i=0; while [ \"$(stty size)\" != '%1' ]; do i=$((i+1)); [ $i -gt 400 ] && exit 1; "
        "sleep 0.05; done; exit 7");
    QTest::newRow("-geometry COLSxROWS is the terminal's first size")
        << QStringList{QStringLiteral("-geometry"), QStringLiteral("100x30"), QStringLiteral("-e"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       waitForSize.arg(QStringLiteral("30 100"))}
        << 7 << QString() << QString();
    QTest::newRow("-geometry with a place")
        << QStringList{QStringLiteral("-geometry"), QStringLiteral("40x10+20+30"),
                       QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                       waitForSize.arg(QStringLiteral("10 40"))}
        << 7 << QString() << QString();
    QTest::newRow("a value of the host's option may read -display")
        << QStringList{QStringLiteral("-T"), QStringLiteral("-display"), QStringLiteral("-e"),
                       QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exit 6")}
        << 6 << QString() << QString();
    // Qt 5 and Qt 6 each take some of these out of the argv they are given.
    const QStringList toolkitOptions = {
        QStringLiteral("-display"), QStringLiteral("x"), QStringLiteral("-geometry"),
        QStringLiteral("1x1"), QStringLiteral("-session"), QStringLiteral("s"),
        QStringLiteral("-platform"), QStringLiteral("none"), QStringLiteral("-name"),
        QStringLiteral("n"), QStringLiteral("-reverse"), QStringLiteral("-style"),
        QStringLiteral("s"), QStringLiteral("-qwindowgeometry"), QStringLiteral("1x1"),
        QStringLiteral("-title"), QStringLiteral("t"), QStringLiteral("-e")};
    QTest::newRow("after -e, Qt's and X's options are the program's")
        << QStringList{QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("[ \"$0 $*\" = '%1' ] && exit 3")
                           .arg(toolkitOptions.join(QLatin1Char(' ')))}
               + toolkitOptions
        << 3 << QString() << QString();
}

void tst_HostCommandLine::programs()
{
    checkRun();
}

// Runs the host with the row's arguments, checking its status, its output and its one error.
void tst_HostCommandLine::checkRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, error);
    // In front: after -e, everything is the program's.
    const Run result =
        runHost(QStringList{QStringLiteral("--settings"), settingsPath} + arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.out.contains(out), qPrintable(result.out));
    QVERIFY2(result.errorsMatch(error), result.errors().constData());
}

// Bytes that are no UTF-8 reach the program as they were, in --command's text and after -e.
void tst_HostCommandLine::commandLineBytes_data()
{
    QTest::addColumn<QByteArray>("arguments"); // as a shell script writes them
    QTest::newRow("--command")
        << QByteArray("--command 'x=\xff; [ \"$x\" = \"$(printf \"\\\\377\")\" ] && exit 9; exit 1'");
    QTest::newRow("-e") << QByteArray(
        "-e sh -c '[ \"$1\" = \"$(printf \"\\\\377\")\" ] && exit 9; exit 1' sh '\xff'");
}

void tst_HostCommandLine::commandLineBytes()
{
    QFETCH(QByteArray, arguments);
    const QString script = scratch->filePath(QStringLiteral("run.sh"));
    QVERIFY(HostTest::writeFile(script, "exec \"$1\" --settings \"$2\" " + arguments + '\n'));
    const Run result =
        run(QStringLiteral("/bin/sh"), {script, HostTest::hostExecutable(), settingsPath});
    QVERIFY2(result.errorLines.isEmpty(), result.errors().constData());
    QCOMPARE(result.exitCode, 9);
}

// Without a window system, what needs none still works and the rest says why in one line.
void tst_HostCommandLine::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    const QStringList noDisplay = {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"),
                                   QStringLiteral("WAYLAND_DISPLAY")};
    const QStringList deadDisplay = {QStringLiteral("QT_QPA_PLATFORM=xcb"),
                                     QStringLiteral("DISPLAY=:97531")};
    QTest::newRow("a bad option") << QStringList{QStringLiteral("-x")} << noDisplay << 1
                                  << QStringLiteral("Unknown option 'x'");
    QTest::newRow("--list") << QStringList{QStringLiteral("--list")} << noDisplay << 0 << QString();
    QTest::newRow("a window, no display set")
        << QStringList{QStringLiteral("-e"), QStringLiteral("true")} << noDisplay << 1
        << QStringLiteral("cannot open a window");
    QTest::newRow("a window, a display that is not there")
        << QStringList{QStringLiteral("-e"), QStringLiteral("true")} << deadDisplay << 1
        << QStringLiteral("cannot open a window");
}

void tst_HostCommandLine::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, variables);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    const Run result =
        runHost(QStringList{QStringLiteral("--settings"), settingsPath} + arguments, variables);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.errorsMatch(error), result.errors().constData());
}

void tst_HostCommandLine::macroText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QStringLiteral("ls") << true << QByteArray("ls");
    QTest::newRow("escapes") << QStringLiteral("a\\r\\n\\t\\e\\\\b") << true
                             << QByteArray("a\r\n\t\x1b\\b");
    QTest::newRow("hex") << QStringLiteral("\\x41\\x7e") << true << QByteArray("A~");
    QTest::newRow("UTF-8 kept") << QStringLiteral("caf\u00e9") << true << QByteArray("caf\xc3\xa9");
    QTest::newRow("a lone backslash at the end") << QStringLiteral("ls\\") << false << QByteArray();
    QTest::newRow("short hex") << QStringLiteral("\\x4") << false << QByteArray();
    QTest::newRow("bad hex") << QStringLiteral("\\xzz") << false << QByteArray();
    QTest::newRow("signed hex") << QStringLiteral("\\x+1") << false << QByteArray();
    QTest::newRow("hex with a space") << QStringLiteral("\\x 1") << false << QByteArray();
    QTest::newRow("unknown escape") << QStringLiteral("\\q") << false << QByteArray();
}

void tst_HostCommandLine::macroText()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    QByteArray parsed("unchanged");
    QCOMPARE(HostCommandLine::parseMacro(text, &parsed), valid);
    QCOMPARE(parsed, valid ? bytes : QByteArray("unchanged"));
}

void tst_HostCommandLine::screenshots()
{
    const QString folder = scratch->filePath(QStringLiteral("shots"));
    const Run result = runHost(
        {QStringLiteral("--screenshot"), folder, QStringLiteral("--settings"), settingsPath});
    QVERIFY2(result.exitCode == 0, result.errors().constData());
    for (const QString &name : {QStringLiteral("main-window.png"),
                                QStringLiteral("settings-dialog.png")}) {
        const QString path = QDir(folder).filePath(name);
        QVERIFY2(result.out.contains(path), qPrintable(result.out));
        const QImage image(path);
        QVERIFY2(image.width() > 200 && image.height() > 100, qPrintable(path));
    }
    QVERIFY2(!QFile::exists(settingsPath), "the dialog was not cancelled");
}

// Installs into a scratch prefix, moves the installed tree and runs the host from there: it must
// find the plugin and its help pages relative to itself, not in the build tree.
void tst_HostCommandLine::installedHostFindsInstalledPlugin()
{
    const QString prefix = scratch->filePath(QStringLiteral("installed"));
    const Run install = run(QStringLiteral(MOUSEACTIONS_CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(MOUSEACTIONS_BINARY_DIR),
                             QStringLiteral("--prefix"), prefix});
    QVERIFY2(install.exitCode == 0, install.errors().constData());

    const QString moved = scratch->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(prefix, moved));
    const QDir root(moved);
    const QString plugin = root.filePath(
        QStringLiteral(MOUSEACTIONS_PLUGIN_INSTALL_DIR "/libos_mouseactionplugin.so"));
    const QString data = QStringLiteral(MOUSEACTIONS_DATA_INSTALL_DIR);
    const QString share = QStringLiteral(MOUSEACTIONS_DATADIR);
    QStringList installed = {
        QStringLiteral(MOUSEACTIONS_BINDIR "/mouseactions-host"),
        QStringLiteral(MOUSEACTIONS_PLUGIN_INSTALL_DIR "/libos_mouseactionplugin.so"),
        data + QStringLiteral("/mouseactionplugin.html"),
        data + QStringLiteral("/doc/mouse_actions.html"),
        data + QStringLiteral("/mouseactions-host.png"),
        share + QStringLiteral("/applications/mouseactions-host.desktop"),
        share + QStringLiteral("/metainfo/com.quorvix.MouseActionsHost.metainfo.xml"),
        share + QStringLiteral("/icons/hicolor/scalable/apps/mouseactions-host.svg"),
        share + QStringLiteral("/icons/hicolor/48x48/apps/mouseactions-host.png"),
        QStringLiteral(MOUSEACTIONS_MANDIR "/man1/mouseactions-host.1.gz"),
        share + QStringLiteral("/doc/mouseactions-host/copyright"),
        share + QStringLiteral("/doc/mouseactions-host/changelog.gz"),
        share + QStringLiteral("/bash-completion/completions/mouseactions-host"),
        share + QStringLiteral("/zsh/vendor-completions/_mouseactions-host"),
        share + QStringLiteral("/fish/vendor_completions.d/mouseactions-host.fish"),
        // The kit for other hosts (the Development component, tested in tests/kit/).
        QStringLiteral(MOUSEACTIONS_LIBDIR "/cmake/MouseActions/MouseActionsConfig.cmake"),
        QStringLiteral(MOUSEACTIONS_LIBDIR "/cmake/MouseActions/MouseActionsConfigVersion.cmake"),
        QStringLiteral(MOUSEACTIONS_LIBDIR "/cmake/MouseActions/MouseActionsTargets.cmake"),
        QStringLiteral(MOUSEACTIONS_LIBDIR "/pkgconfig/mouseactions-hostapi.pc"),
    };
    for (const char *header : {"descriptionsink.h", "helpviewer.h", "hostfeaturesource.h",
                               "hostidentifiers.h", "hostvocabulary.h", "settingsreader.h",
                               "settingswriter.h", "toolhost.h", "toolinterface.h",
                               "toolplugininterface.h", "vendorplugininterface.h"})
        installed << QStringLiteral(MOUSEACTIONS_INCLUDEDIR "/mouseactions/hostapi/%1")
                         .arg(QLatin1String(header));
    QStringList tree;
    QDirIterator files(moved, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        tree << root.relativeFilePath(files.next());
    tree.sort();
    QStringList expected = installed;
    expected.sort();
    QCOMPARE(tree, expected);
    QVERIFY(QImage(root.filePath(share + QStringLiteral("/icons/hicolor/48x48/apps/"
                                                         "mouseactions-host.png")))
                .size() == QSize(48, 48));

    const QString host = root.filePath(QStringLiteral(MOUSEACTIONS_BINDIR "/mouseactions-host"));
    const QStringList listing = {QStringLiteral("--list"), QStringLiteral("--settings"),
                                 settingsPath};
    const Run found = run(host, listing);
    QVERIFY2(found.exitCode == 0, found.errors().constData());
    QCOMPARE(found.out, QString::fromLatin1(DefaultTable));
    const Run help = run(host, {QStringLiteral("--help")});
    QVERIFY2(help.out.contains(QStringLiteral("Help pages: %1\n")
                                   .arg(root.filePath(data + QStringLiteral("/mouseactionplugin.html")))),
             qPrintable(help.out));

    QVERIFY(QFile::remove(plugin));
    const Run missing = run(host, listing);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.errorLines.size() == 1
                 && missing.errorLines.first().contains(QFileInfo(plugin).absoluteFilePath()),
             missing.errors().constData());
}

QTEST_GUILESS_MAIN(tst_HostCommandLine)
#include "tst_hostcommandline.moc"
