#pragma once

#include "actionexecutor.h"
#include "pluginlink/featureobject.h"
#include "pluginlink/pluginconnection.h"
#include "pty/ptyprogram.h"
#include "settings/settingskeeper.h"
#include "hostvocabulary.h"
#include "toolhost.h"

#include <QMainWindow>

#include <QByteArray>
#include <QFont>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class BrowserHelpViewer;
class MouseBindingsWindow;
class LinkOpener;
class FindBar;
class PtySession;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class SentToHostLog;
class TerminalInput;
class TerminalScreen;
class TerminalView;
struct TerminalHit;

// What runs in the window's terminal.
struct TerminalOptions
{
    PtyProgram program = PtyProgram::userShell();
    // The title until the program sets one; empty: the program's name.
    QString title;
    QByteArray macro = ActionExecutor::DefaultMacro;
    // Keep the window open when the program ends; else it closes.
    bool hold = false;
    bool showLog = false;
    // The terminal's first size, in cells.
    int rows = 24;
    int columns = 80;
};

// One terminal window: the ToolHost the tool is attached to. A program runs on its terminal;
// clicks the program does not take are asked of the tool and carried out; the tool's settings
// live in the window's settings file.
class HostWindow : public QMainWindow, public TVRE::ToolHost
{
    Q_OBJECT

public:
    // plugin must be loaded and outlive the window. The settings are read at once: an unusable
    // file is set aside and reported, and the tool keeps its defaults. When another program or
    // host saves the file, the tool loads it again.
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
    // Made when first asked for: its line edit's clear button would load the toolkit's image
    // format plugins at the window's start.
    FindBar *findBar();
    SentToHostLog *sentLog() const { return log; }
    // Whether the program ended, and what the status bar said then.
    bool programEnded() const { return ended; }
    QString endMessage() const { return ended ? endText : QString(); }
    // Whether the program could be started, and why not.
    // A program that could not start leaves the window with its reason and the shell's status
    // for it as exitStatus() (127 not found, 126 not to be run).
    bool programStarted() const { return startError.isEmpty(); }
    QString programStartError() const { return startError; }
    // What the host exits with: the program's status, 128 + N after signal N as shells say it,
    // 0 when the window closed first.
    int exitStatus() const { return status; }
    // Whether a settings save of the window's is not in the file yet.
    bool holdsUnsavedSettings() const { return store.holdsUnsaved(); }
    // The display name of the last click's action in the status bar, "-" for none, "to the
    // program" for a click the program took.
    QString shownAction() const;

    // The menu's commands. resetToDefaults does not ask; the menu's command asks first.
    void configureTool();
    void resetToDefaults();
    void askToResetDefaults();
    void showAboutPlugin();
    void showAboutHost();
    // The terminal's font, in points, kept in the settings file.
    int fontSize() const;
    void setFontSize(int points);
    void applyFont(const QFont &font);
    static constexpr int MinimumFontSize = 4;
    static constexpr int MaximumFontSize = 72;

    QAction *configureAction() const { return configureCommand; }
    QAction *resetAction() const { return resetCommand; }
    QAction *aboutAction() const { return aboutCommand; }
    QAction *logAction() const { return logCommand; }
    QAction *pasteClipboardAction() const { return pasteClipboardCommand; }
    // Checked: OSC 52 writes reach the clipboard. Kept in the settings file.
    QAction *programClipboardAction() const { return programClipboardCommand; }
    QAction *newWindowAction() const { return newWindowCommand; }
    // Checked: closing the window while its program runs a job asks first. Kept in the
    // settings file.
    QAction *askBeforeClosingAction() const { return askBeforeClosingCommand; }
    // View > Mouse Bindings, and the window it opens (made on first use, then reused).
    QAction *mouseBindingsAction() const { return mouseBindingsCommand; }
    MouseBindingsWindow *mouseBindings();
    // View > Override Modifier: the modifier bit that takes a click back from a program that
    // has the mouse, 0 for none. Kept in the settings file.
    TVRE::ModifierBits overrideModifier() const;
    void setOverrideModifier(TVRE::ModifierBits bit);
    QList<QAction *> overrideModifierActions() const { return overrideCommands; }
    // Checked: Control and a Left click on a link opens it. Kept in the settings file.
    QAction *clickOpensLinksAction() const { return clickOpensLinksCommand; }
    LinkOpener *links() const { return linkOpener; }
    QAction *findAction() const { return findCommand; }

signals:
    // The program rang the bell; urgent when the window was in the background and asked for
    // the user's attention.
    void bellRang(bool urgent);
    // File > New Window: whoever made this window makes the next.
    void newWindowRequested();
    // The window closed, its program hung up; exitStatus() is final.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildPanes();
    void buildStatusBar();
    void connectParts();
    void loadSettings();
    void startProgram();
    QString defaultTitle() const;
    QAction *addCommand(QMenu *menu, const QString &text, const QList<QKeySequence> &keys,
                        const std::function<void()> &run);
    void buildMenus();
    void buildEditMenu(QMenu *edit);
    void buildViewMenu(QMenu *view);
    void buildOverrideMenu(QMenu *view);
    void applyOverrideModifier(TVRE::ModifierBits bit);
    void showMouseOwner();
    void refreshBindings();
    void chooseFont();
    void loadHostSettings();
    void saveHostSettings();
    void showClick(quint8 click, quint8 modifiers, quint8 button, const QString &outcome);
    void onPaneClicked(quint8 click, quint8 modifiers, quint8 button, const TerminalHit &hit);
    void onProgramFinished(int code, bool crashed);
    void ringBell();
    void setProgramClipboard(const QString &text, int targets);
    void saveSettings();
    bool closeAfterAsking();
    void reportNotSaved(const QString &problem, SettingsKeeper::Report report);
    void reportProblem(const QString &message);

    PluginConnection &plugin;
    FeatureObject features;
    SettingsKeeper store;
    ToolPointer mouseTool;
    TerminalOptions options;
    TerminalScreen *terminalScreen;
    PtySession *ptySession;
    TerminalInput *input;
    TerminalView *terminal;
    SentToHostLog *log;
    QGroupBox *logBox = nullptr;
    ActionExecutor *executor;
    FindBar *finder = nullptr;
    BrowserHelpViewer *help;
    QLabel *eventLabel;
    QLabel *actionLabel;
    QAction *configureCommand = nullptr;
    QAction *resetCommand = nullptr;
    QAction *aboutCommand = nullptr;
    QAction *logCommand = nullptr;
    QAction *pasteClipboardCommand = nullptr;
    QAction *programClipboardCommand = nullptr;
    QAction *newWindowCommand = nullptr;
    QAction *askBeforeClosingCommand = nullptr;
    QAction *mouseBindingsCommand = nullptr;
    QList<QAction *> overrideCommands;
    MouseBindingsWindow *bindingsWindow = nullptr;
    QLabel *mouseOwnerLabel;
    // What the label shows: the override bit while the program has the mouse, else 8; the
    // screen changes with every write, the label seldom.
    int mouseOwnerShown = -1;
    QAction *clickOpensLinksCommand = nullptr;
    LinkOpener *linkOpener = nullptr;
    QAction *findCommand = nullptr;
    QList<QKeySequence> windowKeys;
    QFont defaultFont;
    bool ended = false;
    // The user answered Close to the question: the next close goes through.
    bool closeConfirmed = false;
    QString endText;
    QString startError;
    int status = 0;
};
