#include "hosttestsupport.h"

#include "hostcommandline.h"

#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QStringList errorLines;

    QByteArray errors() const { return errorLines.join(QLatin1Char('\n')).toLocal8Bit(); }
};

// The plugin's own debug line at every load is not the host's output, nor the offscreen
// platform's note when a window is shown.
QStringList hostLines(const QByteArray &output)
{
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && line != QLatin1String("MouseActionTool::load")
            && line != QLatin1String("This plugin does not support propagateSizeHints()"))
            lines << line;
    }
    return lines;
}

// The host runs with its own configuration and runtime folders, so that neither the user's
// settings nor a missing runtime folder's warning get into the results.
Run runIn(const QString &home, const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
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
    void macroText_data();
    void macroText();
    void screenshots();
    void installedHostFindsInstalledPlugin();

private:
    Run run(const QString &program, const QStringList &arguments) const
    {
        return runIn(scratch->path(), program, arguments);
    }
    Run runHost(const QStringList &arguments) const
    {
        return run(HostTest::hostExecutable(), arguments);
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
        << QStringLiteral("does not answer the cast to ");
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
    QTest::newRow("--exit-with-command without --command")
        << QStringList{QStringLiteral("--exit-with-command")} << 1 << QString()
        << QStringLiteral("--exit-with-command needs --command");
    QTest::newRow("--macro with an unknown escape")
        << QStringList{QStringLiteral("--macro"), QStringLiteral("ls\\q")} << 1 << QString()
        << QStringLiteral("--macro: bad escape");
    QTest::newRow("an empty --command")
        << QStringList{QStringLiteral("--command"), QStringLiteral(" ")} << 1 << QString()
        << QStringLiteral("--command needs a command line");
    QTest::newRow("a --command that ends closes the host, whatever its status")
        << QStringList{QStringLiteral("--command"), QStringLiteral("printf done; exit 5"),
                       QStringLiteral("--exit-with-command")}
        << 0 << QString() << QString();
    QTest::newRow("a stray argument")
        << QStringList{QStringLiteral("--list"), QStringLiteral("extra")} << 1 << QString()
        << QStringLiteral("extra");
}

void tst_HostCommandLine::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, error);
    const Run result =
        runHost(arguments + QStringList{QStringLiteral("--settings"), settingsPath});
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.out.contains(out), qPrintable(result.out));
    if (error.isEmpty()) {
        QVERIFY2(result.errorLines.isEmpty(), result.errors().constData());
    } else {
        QVERIFY2(result.errorLines.size() == 1 && result.errorLines.first().contains(error),
                 result.errors().constData());
    }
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
// find the plugin relative to itself, not in the build tree.
void tst_HostCommandLine::installedHostFindsInstalledPlugin()
{
    const QString prefix = scratch->filePath(QStringLiteral("installed"));
    const Run install = run(QStringLiteral(MOUSEACTIONS_CMAKE_COMMAND),
                            {QStringLiteral("--install"), QStringLiteral(MOUSEACTIONS_BINARY_DIR),
                             QStringLiteral("--prefix"), prefix});
    QVERIFY2(install.exitCode == 0, install.errors().constData());

    const QString moved = scratch->filePath(QStringLiteral("moved"));
    QVERIFY(QDir().rename(prefix, moved));
    const QDir bin(QDir(moved).filePath(QStringLiteral(MOUSEACTIONS_BINDIR)));
    const QString host = bin.filePath(QStringLiteral("mouseactions-host"));
    QVERIFY2(QFileInfo(bin.filePath(QStringLiteral("doc/mouse_actions.html"))).isFile(),
             "help page not installed beside the host");
    QVERIFY2(QFileInfo(bin.filePath(QStringLiteral("mouseactionplugin.html"))).isFile(),
             "help page not installed beside the host");
    const QString plugin = QDir(moved).filePath(
        QStringLiteral(MOUSEACTIONS_PLUGIN_INSTALL_DIR "/libos_mouseactionplugin.so"));
    QVERIFY2(QFileInfo(plugin).isFile(), qPrintable(plugin));

    const QStringList listing = {QStringLiteral("--list"), QStringLiteral("--settings"),
                                 settingsPath};
    const Run found = run(host, listing);
    QVERIFY2(found.exitCode == 0, found.errors().constData());
    QCOMPARE(found.out, QString::fromLatin1(DefaultTable));

    QVERIFY(QFile::remove(plugin));
    const Run missing = run(host, listing);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.errorLines.size() == 1
                 && missing.errorLines.first().contains(QFileInfo(plugin).absoluteFilePath()),
             missing.errors().constData());
}

QTEST_GUILESS_MAIN(tst_HostCommandLine)
#include "tst_hostcommandline.moc"
