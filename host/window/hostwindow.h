#pragma once

#include "featureobject.h"
#include "pluginconnection.h"
#include "settingsstore.h"
#include "toolhost.h"

#include <QMainWindow>

#include <QByteArray>
#include <QString>

class ActionExecutor;
class BrowserHelpViewer;
class PtySession;
class QAction;
class QLabel;
class SentToHostLog;
class TerminalInput;
class TerminalScreen;
class TerminalView;
struct TerminalHit;

// What runs in the window's terminal.
struct TerminalOptions
{
    // Empty: the user's shell.
    QString command;
    QByteArray macro = "date\r";
    // Close the window when the program ends.
    bool exitWithCommand = false;
};

// One terminal window: the ToolHost the tool is attached to. A program runs on its terminal;
// clicks the program does not take are asked of the tool and carried out; the tool's settings
// live in the window's settings file.
class HostWindow : public QMainWindow, public TVRE::ToolHost
{
    Q_OBJECT

public:
    // plugin must be loaded and outlive the window. The settings are read at once: an unusable
    // file is set aside and reported, and the tool keeps its defaults.
    HostWindow(PluginConnection &plugin, const QString &settingsFile, int features,
               const TerminalOptions &terminal = TerminalOptions(), QWidget *parent = nullptr);
    ~HostWindow() override;

    // Called by the tool after its settings dialog closed with OK.
    void settingsChanged() override;
    TVRE::HostFeatures *featureSource(int which) override;

    TVRE::ToolInterface *tool() const { return mouseTool.get(); }
    TerminalView *view() const { return terminal; }
    TerminalScreen *screen() const { return terminalScreen; }
    PtySession *session() const { return ptySession; }
    ActionExecutor *actions() const { return executor; }
    SentToHostLog *sentLog() const { return log; }
    // Whether the program ended, and what the status bar said then.
    bool programEnded() const { return ended; }
    QString endMessage() const { return ended ? endText : QString(); }
    // The display name of the last click's action in the status bar, "-" for none.
    QString shownAction() const;

    // The menu's commands.
    void configureTool();
    void resetToDefaults();
    void showAboutPlugin();

    QAction *configureAction() const { return configureCommand; }
    QAction *resetAction() const { return resetCommand; }
    QAction *aboutAction() const { return aboutCommand; }

private:
    void buildMenus();
    void onPaneClicked(quint8 click, quint8 modifiers, quint8 button, const TerminalHit &hit);
    void onProgramFinished(int code, bool crashed);
    void saveSettings();
    void reportProblem(const QString &message);

    PluginConnection &plugin;
    FeatureObject features;
    SettingsStore store;
    ToolPointer mouseTool;
    TerminalOptions options;
    TerminalScreen *terminalScreen;
    PtySession *ptySession;
    TerminalInput *input;
    TerminalView *terminal;
    SentToHostLog *log;
    ActionExecutor *executor;
    BrowserHelpViewer *help;
    QLabel *eventLabel;
    QLabel *actionLabel;
    QAction *configureCommand = nullptr;
    QAction *resetCommand = nullptr;
    QAction *aboutCommand = nullptr;
    bool ended = false;
    QString endText;
};
