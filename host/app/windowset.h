#pragma once

#include "window/hostwindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class PluginConnection;

// The host's windows in one process: each its own ToolHost, so its own binding table, all on
// the one loaded plugin and settings file. File > New Window in any of them opens the next.
class WindowSet : public QObject
{
    Q_OBJECT

public:
    // plugin must be loaded and outlive the set. nextWindows: what File > New Window runs.
    WindowSet(PluginConnection &plugin, const QString &settingsFile, int features,
              const TerminalOptions &nextWindows, QObject *parent = nullptr);
    ~WindowSet() override;

    // The first window, running what the command line asked for.
    HostWindow *openFirst(const TerminalOptions &terminal);
    // Another window, running nextWindows' program, shown.
    HostWindow *openNext();

    // The windows still open, the first made first.
    const std::vector<HostWindow *> &windows() const { return open; }
    // What the host exits with: the first window's (the program the command line named), as
    // the README's rule gives it, whenever that window closed; 0 while it is open.
    int exitStatus() const { return status; }
    // Whether a window, open or closed but not yet deleted, holds a settings save that is not
    // in the file yet.
    bool holdsUnsavedSettings() const;

signals:
    void lastWindowClosed();

private:
    HostWindow *make(const TerminalOptions &terminal);
    void onClosed(HostWindow *window);

    PluginConnection &plugin;
    QString settingsFile;
    int features;
    TerminalOptions nextOptions;
    HostWindow *first = nullptr;
    std::vector<HostWindow *> open;
    // Closed: deleted back in the event loop, or with the set when the loop ended first.
    std::vector<QPointer<HostWindow>> closing;
    int status = 0;
};
