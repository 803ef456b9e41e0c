#include "hostcommandline.h"

#include "hostvocabulary.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cctype>
#include <cstring>

HostCommandLine::HostCommandLine()
    : pluginOption(QStringLiteral("plugin"),
                   QStringLiteral("Load the plugin module from <path> instead of the default one."),
                   QStringLiteral("path")),
      featuresOption(QStringLiteral("features"),
                     QStringLiteral("Feature flags the window reports to the tool, 0 to 255: "
                                    "%1 input actions, %2 rectangular paste, %3 cursor select "
                                    "(default %4: all).")
                         .arg(TVRE::InputActionsFeature)
                         .arg(TVRE::RectPasteFeature)
                         .arg(TVRE::CursorSelectFeature)
                         .arg(TVRE::AllHostFeatures),
                     QStringLiteral("flags"), QString::number(TVRE::AllHostFeatures)),
      settingsOption(QStringLiteral("settings"),
                     QStringLiteral("Keep the settings in <file> instead of the user's "
                                    "configuration folder."),
                     QStringLiteral("file")),
      listOption(QStringLiteral("list"),
                 QStringLiteral("Print the current bindings as a table and exit.")),
      screenshotOption(QStringLiteral("screenshot"),
                       QStringLiteral("Save the main window and the settings dialog as PNG "
                                      "files in <folder> and exit."),
                       QStringLiteral("folder")),
      commandOption(QStringLiteral("command"),
                    QStringLiteral("Run <text> with /bin/sh -c in the terminal instead of the "
                                   "user's shell."),
                    QStringLiteral("text")),
      macroOption(QStringLiteral("macro"),
                  QStringLiteral("What the Macro action types; \\r, \\n, \\t, \\e, \\\\ and "
                                 "\\xHH stand for those bytes (default: date\\r)."),
                  QStringLiteral("text")),
      exitOption(QStringLiteral("exit-with-command"),
                 QStringLiteral("Close the window when the --command program ends."))
{
    parser.setApplicationDescription(
        QStringLiteral("Reference host of the mouse actions tool plugin: a terminal running "
                       "the user's shell, whose clicks are looked up in the plugin's bindings "
                       "and carried out. When the program asks for the mouse, clicks go to it; "
                       "Shift+click still goes to the bindings."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions(
        {pluginOption, featuresOption, settingsOption, listOption, screenshotOption,
         commandOption, macroOption, exitOption});
}

HostCommandLine::Outcome HostCommandLine::parse(const QStringList &arguments)
{
    parsed = HostOptions();
    error.clear();
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return Outcome::Error;
    }
    if (parser.isSet(QStringLiteral("help")))
        return Outcome::ShowHelp;
    if (parser.isSet(QStringLiteral("version")))
        return Outcome::ShowVersion;
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument '%1'.")
                    .arg(parser.positionalArguments().constFirst());
        return Outcome::Error;
    }

    bool ok = false;
    const QString flags = parser.value(featuresOption);
    parsed.features = flags.toInt(&ok, 0);
    if (!ok || parsed.features < 0 || parsed.features > 255) {
        error = QStringLiteral("--features takes a number from 0 to 255, not '%1'.").arg(flags);
        return Outcome::Error;
    }
    if (parser.isSet(pluginOption))
        parsed.pluginPath = QFileInfo(parser.value(pluginOption)).absoluteFilePath();
    if (parser.isSet(settingsOption))
        parsed.settingsFile = QFileInfo(parser.value(settingsOption)).absoluteFilePath();
    parsed.list = parser.isSet(listOption);
    if (parser.isSet(screenshotOption))
        parsed.screenshotFolder = QFileInfo(parser.value(screenshotOption)).absoluteFilePath();
    parsed.command = parser.value(commandOption);
    if (parser.isSet(commandOption) && parsed.command.trimmed().isEmpty()) {
        error = QStringLiteral("--command needs a command line.");
        return Outcome::Error;
    }
    if (parser.isSet(macroOption) && !parseMacro(parser.value(macroOption), &parsed.macro)) {
        error = QStringLiteral("--macro: bad escape in '%1'.").arg(parser.value(macroOption));
        return Outcome::Error;
    }
    parsed.exitWithCommand = parser.isSet(exitOption);
    if (parsed.exitWithCommand && parsed.command.isEmpty()) {
        error = QStringLiteral("--exit-with-command needs --command.");
        return Outcome::Error;
    }
    return Outcome::Run;
}

QString HostCommandLine::versionText() const
{
    return QCoreApplication::applicationName() + QLatin1Char(' ')
           + QCoreApplication::applicationVersion() + QLatin1Char('\n');
}

bool HostCommandLine::needsWindowSystem(int argc, char **argv)
{
    static const char *const valueOptions[] = {"--plugin", "--features", "--settings",
                                               "--screenshot", "--command", "--macro"};
    static const char *const windowless[] = {"--list", "--help", "-h", "-?", "--help-all",
                                             "--version", "-v"};
    for (int i = 1; i < argc; ++i) {
        bool takesValue = false;
        for (const char *option : valueOptions)
            takesValue = takesValue || std::strcmp(argv[i], option) == 0;
        if (takesValue) {
            ++i;
            continue;
        }
        for (const char *option : windowless) {
            if (std::strcmp(argv[i], option) == 0)
                return false;
        }
    }
    return true;
}

bool HostCommandLine::parseMacro(const QString &text, QByteArray *bytes)
{
    const QByteArray raw = text.toUtf8();
    QByteArray result;
    for (int i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != '\\') {
            result.append(raw.at(i));
            continue;
        }
        if (++i >= raw.size())
            return false;
        switch (raw.at(i)) {
        case 'r':
            result.append('\r');
            break;
        case 'n':
            result.append('\n');
            break;
        case 't':
            result.append('\t');
            break;
        case 'e':
            result.append('\x1b');
            break;
        case '\\':
            result.append('\\');
            break;
        case 'x': {
            // Exactly two hex digits: toInt alone would also take a sign or a space.
            const QByteArray hex = raw.mid(i + 1, 2);
            if (hex.size() != 2 || !std::isxdigit(uchar(hex.at(0)))
                || !std::isxdigit(uchar(hex.at(1))))
                return false;
            result.append(char(hex.toInt(nullptr, 16)));
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    *bytes = result;
    return true;
}
