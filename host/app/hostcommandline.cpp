#include "hostcommandline.h"

#include "window/hostdata.h"
#include "hostvocabulary.h"
#include "terminal/byteescapes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

#include <unistd.h>

namespace {

// The options in the order of the table, which is also the order of the help.
enum Option {
    Plugin, Features, Settings, List, Screenshot, Command, Title, WorkingDirectory, Login, Hold,
    ExitWithCommand, Macro, ShowLog, Verbose
};

std::vector<QCommandLineOption> optionTable()
{
    const QString features =
        QStringLiteral("Feature flags the window reports to the tool, 0 to 255: %1 input "
                       "actions, %2 rectangular paste, %3 cursor select (default %4: all).")
            .arg(TVRE::InputActionsFeature)
            .arg(TVRE::RectPasteFeature)
            .arg(TVRE::CursorSelectFeature)
            .arg(TVRE::AllHostFeatures);
    const QString macro =
        QStringLiteral("What the Macro action types; \\r, \\n, \\t, \\e, \\\\ and \\xHH "
                       "stand for those bytes (default: %1).")
            .arg(ByteEscapes::visible(QString::fromLatin1(ActionExecutor::DefaultMacro)));
    return {
        {QStringLiteral("plugin"),
         QStringLiteral("Load the plugin module from <path> instead of the default one."),
         QStringLiteral("path")},
        {QStringLiteral("features"), features, QStringLiteral("flags"),
         QString::number(TVRE::AllHostFeatures)},
        {QStringLiteral("settings"),
         QStringLiteral("Keep the settings in <file> instead of the user's configuration "
                        "folder."),
         QStringLiteral("file")},
        {QStringLiteral("list"), QStringLiteral("Print the current bindings as a table and exit.")},
        {QStringLiteral("screenshot"),
         QStringLiteral("Save the main window and the settings dialog as PNG files in <folder> "
                        "and exit."),
         QStringLiteral("folder")},
        {QStringLiteral("command"),
         QStringLiteral("Run <text> with /bin/sh -c in the terminal instead of the user's "
                        "shell."),
         QStringLiteral("text")},
        {{QStringLiteral("T"), QStringLiteral("title")},
         QStringLiteral("The window's title until the program sets one (default: the "
                        "program's name)."),
         QStringLiteral("title")},
        {QStringLiteral("working-directory"),
         QStringLiteral("Start the program in <folder>."), QStringLiteral("folder")},
        {{QStringLiteral("l"), QStringLiteral("login")},
         QStringLiteral("Run the shell as a login shell.")},
        {QStringLiteral("hold"),
         QStringLiteral("Keep the window open when its program ends.")},
        {QStringLiteral("exit-with-command"),
         QStringLiteral("Close the window when its program ends (the default; see --hold).")},
        {QStringLiteral("macro"), macro, QStringLiteral("text")},
        {QStringLiteral("show-log"),
         QStringLiteral("Show the log of what the actions send to the program.")},
        {QStringLiteral("verbose"), QStringLiteral("Show the plugin's debug messages.")},
    };
}

const char ProgramHelp[] =
    "\nProgram:\n"
    "  -e <program> [arguments...]  Run <program>, found in PATH, with those arguments instead\n"
    "                               of the shell; everything after -e is the program's.\n"
    "\nThe host's exit status is its program's: 128 + N after signal N, 0 when the window\n"
    "was closed first; 127 when the program is not found, 126 when it cannot be run; 1 for\n"
    "an error of the command line.\n";

// The largest -geometry, in cells: what the terminal's grid holds.
constexpr int MaximumCells = 1000;

// The toolkit's and X's usual options, as X session managers and desktops pass them. Only
// before -e: after it, they are the program's.
enum class ToolkitUse { Toolkit, Geometry, Class, Title };

struct ToolkitOption
{
    const char *name;
    bool takesValue;
    ToolkitUse use;
};

const ToolkitOption ToolkitOptions[] = {
    {"display", true, ToolkitUse::Toolkit},
    {"geometry", true, ToolkitUse::Geometry},
    {"session", true, ToolkitUse::Toolkit},
    {"name", true, ToolkitUse::Toolkit},
    {"class", true, ToolkitUse::Class},
    {"title", true, ToolkitUse::Title},
    {"platform", true, ToolkitUse::Toolkit},
    {"platformpluginpath", true, ToolkitUse::Toolkit},
    {"platformtheme", true, ToolkitUse::Toolkit},
    {"plugin", true, ToolkitUse::Toolkit}, // with one dash only: --plugin is the host's
    {"style", true, ToolkitUse::Toolkit},
    {"stylesheet", true, ToolkitUse::Toolkit},
    {"qwindowgeometry", true, ToolkitUse::Toolkit},
    {"qwindowtitle", true, ToolkitUse::Toolkit},
    {"qwindowicon", true, ToolkitUse::Toolkit},
    {"icon", true, ToolkitUse::Toolkit},
    {"visual", true, ToolkitUse::Toolkit},
    {"reverse", false, ToolkitUse::Toolkit},
    {"nograb", false, ToolkitUse::Toolkit},
    {"dograb", false, ToolkitUse::Toolkit},
};

const ToolkitOption *toolkitOption(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    const bool doubleDash = argument.startsWith(QLatin1String("--"));
    const QString name = argument.mid(doubleDash ? 2 : 1);
    for (const ToolkitOption &option : ToolkitOptions) {
        if (name == QLatin1String(option.name)
            && !(doubleDash && std::strcmp(option.name, "plugin") == 0))
            return &option;
    }
    return nullptr;
}

const char ToolkitHelp[] =
    "\nQt and X options, taken before -e only:\n"
    "  -display <display>            The X display to open.\n"
    "  -geometry <COLSxROWS[+X+Y]>   The window's first size in columns and rows, as in\n"
    "                                xterm, and its place on the screen.\n"
    "  -session <id>                 The session to restore, as a session manager gives it.\n"
    "  -name <name>                  The instance name of the window's WM_CLASS.\n"
    "  -class <class>                The class name of the window's WM_CLASS.\n"
    "  -title <title>                As --title.\n"
    "  -platform <name>              Qt's platform plugin: xcb, wayland, offscreen...\n"
    "  -platformpluginpath <path>, -platformtheme <name>, -plugin <plugin>,\n"
    "  -style <style>, -stylesheet <file>, -qwindowgeometry <geometry>,\n"
    "  -qwindowtitle <title>, -qwindowicon <file>, -icon <file>, -visual <id>,\n"
    "  -reverse, -nograb, -dograb    Passed on to Qt as given.\n"
    "  Each may also be spelled with two dashes, but for -plugin: --plugin is the host's.\n";

} // namespace

HostCommandLine::HostCommandLine() : table(optionTable())
{
    parser.setApplicationDescription(
        QStringLiteral("Reference host of the mouse actions tool plugin: a terminal running "
                       "the user's shell, whose clicks are looked up in the plugin's bindings "
                       "and carried out. When the program asks for the mouse, clicks go to it; "
                       "Shift+click still goes to the bindings."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions(QList<QCommandLineOption>(table.cbegin(), table.cend()));
}

HostCommandLine::Outcome HostCommandLine::fail(const QString &message)
{
    error = message;
    return outcome = Outcome::Error;
}

qsizetype HostCommandLine::splitArguments(const QStringList &arguments, QStringList *host)
{
    host->append(arguments.value(0));
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-e"))
            return i;
        if (argument == QLatin1String("--")) {
            *host += arguments.mid(i);
            break;
        }
        if (const ToolkitOption *option = toolkitOption(argument)) {
            QString value;
            if (option->takesValue) {
                if (i + 1 >= arguments.size()) {
                    fail(QStringLiteral("Missing value after '%1'.").arg(argument));
                    return -1;
                }
                value = arguments.at(++i);
            }
            switch (option->use) {
            case ToolkitUse::Toolkit:
                parsed.toolkitArguments.append(QByteArray("-") + option->name);
                if (option->takesValue)
                    parsed.toolkitArguments.append(encodeArgument(value));
                if (std::strcmp(option->name, "display") == 0)
                    parsed.display = encodeArgument(value);
                break;
            case ToolkitUse::Geometry:
                if (!readGeometry(value)) {
                    fail(QStringLiteral("-geometry takes COLSxROWS[+X+Y] (columns and rows "
                                        "from 1 to %1), not '%2'.")
                             .arg(MaximumCells)
                             .arg(value));
                    return -1;
                }
                break;
            case ToolkitUse::Class:
                parsed.windowClass = value;
                break;
            case ToolkitUse::Title:
                *host << QStringLiteral("--title") << value;
                break;
            }
            continue;
        }
        host->append(argument);
        // The value of an option is its own, even when it reads "-e".
        for (const QCommandLineOption &option : table) {
            if (option.valueName().isEmpty())
                continue;
            for (const QString &name : option.names()) {
                const QString spelled =
                    (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
                if (argument == spelled && i + 1 < arguments.size())
                    host->append(arguments.at(++i));
            }
        }
    }
    return arguments.size();
}

bool HostCommandLine::readGeometry(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:(\\d{1,4})x(\\d{1,4}))?(?:\\+(\\d{1,5})\\+(\\d{1,5}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (text.isEmpty() || !match.hasMatch())
        return false;
    if (match.capturedLength(1) > 0) {
        const int columns = match.captured(1).toInt();
        const int rows = match.captured(2).toInt();
        if (columns < 1 || rows < 1 || columns > MaximumCells || rows > MaximumCells)
            return false;
        parsed.columns = columns;
        parsed.rows = rows;
    }
    if (match.capturedLength(3) > 0) {
        parsed.positioned = true;
        parsed.position = QPoint(match.captured(3).toInt(), match.captured(4).toInt());
    }
    return true;
}

HostCommandLine::Outcome HostCommandLine::parse(const QStringList &arguments)
{
    parsed = HostOptions();
    error.clear();
    QStringList host;
    const qsizetype split = splitArguments(arguments, &host);
    if (split < 0)
        return outcome;
    programGiven = split < arguments.size();
    programArguments = programGiven ? arguments.mid(split + 1) : QStringList();
    if (!parser.parse(host))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help-all")))
        return outcome = Outcome::ShowHelpAll;
    if (parser.isSet(QStringLiteral("help")))
        return outcome = Outcome::ShowHelp;
    if (parser.isSet(QStringLiteral("version")))
        return outcome = Outcome::ShowVersion;
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QStringLiteral("Unexpected argument '%1'.")
                        .arg(parser.positionalArguments().constFirst()));
    }
    if (readValues() == Outcome::Error)
        return outcome;
    return readProgram();
}

HostCommandLine::Outcome HostCommandLine::readValues()
{
    bool ok = false;
    const QString flags = parser.value(table[Features]);
    parsed.features = flags.toInt(&ok, 0);
    if (!ok || parsed.features < 0 || parsed.features > 255)
        return fail(QStringLiteral("--features takes a number from 0 to 255, not '%1'.").arg(flags));
    const auto absolute = [this](Option option) {
        return parser.isSet(table[option]) ? QFileInfo(parser.value(table[option])).absoluteFilePath()
                                           : QString();
    };
    parsed.pluginPath = absolute(Plugin);
    parsed.settingsFile = absolute(Settings);
    parsed.screenshotFolder = absolute(Screenshot);
    parsed.list = parser.isSet(table[List]);
    parsed.title = parser.value(table[Title]);
    parsed.hold = parser.isSet(table[Hold]);
    parsed.verbose = parser.isSet(table[Verbose]);
    parsed.showLog = parser.isSet(table[ShowLog]);
    const QString macro = parser.value(table[Macro]);
    if (parser.isSet(table[Macro]) && !parseMacro(macro, &parsed.macro))
        return fail(QStringLiteral("--macro: bad escape in '%1'.").arg(macro));
    if (parser.isSet(table[WorkingDirectory])) {
        const QString folder = parser.value(table[WorkingDirectory]);
        const QFileInfo info(folder);
        if (!info.exists())
            return fail(QStringLiteral("--working-directory: '%1' does not exist.").arg(folder));
        if (!info.isDir())
            return fail(QStringLiteral("--working-directory: '%1' is not a folder.").arg(folder));
        parsed.workingDirectory = encodeArgument(info.absoluteFilePath());
        if (::access(parsed.workingDirectory.constData(), X_OK) != 0)
            return fail(QStringLiteral("--working-directory: no permission to enter '%1'.")
                            .arg(folder));
    }
    return outcome = Outcome::Run;
}

HostCommandLine::Outcome HostCommandLine::readProgram()
{
    const bool command = parser.isSet(table[Command]);
    parsed.command = encodeArgument(parser.value(table[Command]));
    if (command && parsed.command.trimmed().isEmpty())
        return fail(QStringLiteral("--command needs a command line."));
    if (programGiven && programArguments.isEmpty())
        return fail(QStringLiteral("-e needs a program to run."));
    if (programGiven && command)
        return fail(QStringLiteral("-e and --command both name a program; give one."));
    parsed.login = parser.isSet(table[Login]);
    if (parsed.login && (programGiven || command))
        return fail(QStringLiteral("--login is for the shell, not for -e or --command."));
    for (const QString &argument : programArguments)
        parsed.program.append(encodeArgument(argument));
    return outcome = Outcome::Run;
}

QString HostCommandLine::helpText(bool all) const
{
    const QString page = QDir(HostData::folder()).filePath(QStringLiteral("mouseactionplugin.html"));
    return parser.helpText() + QLatin1String(ProgramHelp)
           + (all ? QLatin1String(ToolkitHelp) : QLatin1String())
           + QStringLiteral("\nHelp pages: %1\n")
                 .arg(QFileInfo(page).isFile() ? page : QStringLiteral("not installed"));
}

QString HostCommandLine::versionText() const
{
    return QCoreApplication::applicationName() + QLatin1Char(' ')
           + QCoreApplication::applicationVersion() + QLatin1Char('\n');
}

namespace {

// Surrogates U+DC80 to U+DCFF carry the bytes 0x80 to 0xFF that are no part of valid UTF-8.
constexpr char16_t EscapedByte = 0xDC00;

// The code point of the valid UTF-8 sequence at bytes[at] and its length; 0 for none.
int utf8Sequence(const QByteArray &bytes, qsizetype at, char32_t *code)
{
    const uchar lead = uchar(bytes.at(at));
    int length = 0;
    char32_t value = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const uchar next = uchar(bytes.at(at + i));
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

QString decodeArgument(const QByteArray &bytes)
{
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t code = 0;
        const int length = utf8Sequence(bytes, at, &code);
        if (length == 0) {
            text += QChar(char16_t(EscapedByte + uchar(bytes.at(at))));
            ++at;
            continue;
        }
        text += QString::fromUcs4(&code, 1);
        at += length;
    }
    return text;
}

} // namespace

QStringList HostCommandLine::decodeArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decodeArgument(QByteArray(argv[i]));
    return arguments;
}

QByteArray HostCommandLine::encodeArgument(const QString &argument)
{
    QByteArray bytes;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i <= argument.size(); ++i) {
        // A low surrogate after a high one is half of a character, not a byte.
        const bool escaped = i < argument.size() && argument.at(i).unicode() >= EscapedByte + 0x80
                             && argument.at(i).unicode() <= EscapedByte + 0xFF
                             && !(i > 0 && argument.at(i - 1).isHighSurrogate());
        if (!escaped && i < argument.size())
            continue;
        bytes += argument.mid(runStart, i - runStart).toUtf8();
        if (escaped)
            bytes += char(argument.at(i).unicode() - EscapedByte);
        runStart = i + 1;
    }
    return bytes;
}

bool HostCommandLine::parseMacro(const QString &text, QByteArray *bytes)
{
    return ByteEscapes::parse(text, bytes);
}
