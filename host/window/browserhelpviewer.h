#pragma once

#include "helpviewer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class HelpWindow;
class QUrl;
class QWidget;

// Opens the plugin's help pages in the system browser, or where no browser opens them, in the
// host's own help window: one per viewer, reused by the next request. The plugin names them
// relative to the host's folder ("./doc/mouse_actions.html"), where the host installs them.
class BrowserHelpViewer : public QObject, public TVRE::HelpViewer
{
    Q_OBJECT

public:
    // A parent widget is the window that asks when no modal dialog does.
    explicit BrowserHelpViewer(const QString &baseFolder, QObject *parent = nullptr);
    ~BrowserHelpViewer() override;

    // What hands a page or a link to the desktop, saying whether anything took it;
    // QDesktopServices::openUrl unless replaced.
    void setOpener(std::function<bool(const QUrl &)> opener);

    // A page that is missing is told in problem() and in a message box over the asking window;
    // the box does not wait for the user.
    void openHelpPage(const char *relativePath) override;
    // The file a relative path names; an absolute path stands as it is.
    QString pagePath(const char *relativePath) const;
    // The help window, once a page had to be shown in it.
    HelpWindow *helpWindow() const;

signals:
    void problem(const QString &message);

private:
    void report(const QString &message);
    QWidget *askingWindow() const;
    QWidget *home() const;
    void showInWindow(const QString &page);
    void moveUnder(QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QString baseFolder;
    std::function<bool(const QUrl &)> opener;
    QPointer<HelpWindow> window;
    // The modal dialog the window is lent to while it asks.
    QPointer<QWidget> owner;
};
