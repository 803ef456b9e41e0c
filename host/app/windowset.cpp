#include "windowset.h"

#include <algorithm>

WindowSet::WindowSet(PluginConnection &plugin, const QString &settingsFile, int features,
                     const TerminalOptions &nextWindows, QObject *parent)
    : QObject(parent),
      plugin(plugin),
      settingsFile(settingsFile),
      features(features),
      nextOptions(nextWindows)
{
}

// Windows release their tools while the plugin is still loaded.
WindowSet::~WindowSet()
{
    for (HostWindow *window : open)
        delete window;
    for (const QPointer<HostWindow> &window : closing)
        delete window.data();
}

HostWindow *WindowSet::openFirst(const TerminalOptions &terminal)
{
    first = make(terminal);
    return first;
}

HostWindow *WindowSet::openNext()
{
    HostWindow *window = make(nextOptions);
    window->show();
    return window;
}

HostWindow *WindowSet::make(const TerminalOptions &terminal)
{
    auto *window = new HostWindow(plugin, settingsFile, features, terminal);
    open.push_back(window);
    connect(window, &HostWindow::newWindowRequested, this, &WindowSet::openNext);
    connect(window, &HostWindow::closed, this, [this, window] { onClosed(window); });
    return window;
}

bool WindowSet::holdsUnsavedSettings() const
{
    const auto unsaved = [](HostWindow *window) {
        return window && window->holdsUnsavedSettings();
    };
    return std::any_of(open.begin(), open.end(), unsaved)
           || std::any_of(closing.begin(), closing.end(),
                          [&](const QPointer<HostWindow> &window) { return unsaved(window); });
}

void WindowSet::onClosed(HostWindow *window)
{
    const auto found = std::find(open.begin(), open.end(), window);
    if (found == open.end())
        return;
    open.erase(found);
    if (window == first) {
        status = window->exitStatus();
        first = nullptr;
    }
    // Not from inside its own close.
    closing.erase(std::remove(closing.begin(), closing.end(), nullptr), closing.end());
    closing.emplace_back(window);
    window->deleteLater();
    if (open.empty())
        emit lastWindowClosed();
}
