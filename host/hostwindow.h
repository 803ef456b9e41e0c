#pragma once

#include "featureobject.h"
#include "pluginconnection.h"
#include "settingsstore.h"
#include "toolhost.h"

#include <QMainWindow>

class ActionExecutor;
class BrowserHelpViewer;
class QAction;
class QLabel;
class SentToHostLog;
class TerminalPane;

// One terminal window: the ToolHost the tool is attached to. Clicks on its pane are asked of
// the tool and carried out; the tool's settings live in the window's settings file.
class HostWindow : public QMainWindow, public TVRE::ToolHost
{
    Q_OBJECT

public:
    // plugin must be loaded and outlive the window. The settings are read at once: an unusable
    // file is set aside and reported, and the tool keeps its defaults.
    HostWindow(PluginConnection &plugin, const QString &settingsFile, int features,
               QWidget *parent = nullptr);
    ~HostWindow() override;

    // Called by the tool after its settings dialog closed with OK.
    void settingsChanged() override;
    TVRE::HostFeatures *featureSource(int which) override;

    TVRE::ToolInterface *tool() const { return mouseTool.get(); }
    TerminalPane *pane() const { return terminal; }
    SentToHostLog *sentLog() const { return log; }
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
    void onPaneClicked(quint8 click, quint8 modifiers, quint8 button, const QPoint &position);
    void saveSettings();
    void reportProblem(const QString &message);

    PluginConnection &plugin;
    FeatureObject features;
    SettingsStore store;
    ToolPointer mouseTool;
    TerminalPane *terminal;
    SentToHostLog *log;
    ActionExecutor *executor;
    BrowserHelpViewer *help;
    QLabel *eventLabel;
    QLabel *actionLabel;
    QAction *configureCommand = nullptr;
    QAction *resetCommand = nullptr;
    QAction *aboutCommand = nullptr;
};
