#pragma once

#include "helpviewer.h"

#include <QObject>
#include <QString>

class QWidget;

// Opens the plugin's help pages in the system browser. The plugin names them relative to the
// host's folder ("./doc/mouse_actions.html"), where the host installs them.
class BrowserHelpViewer : public QObject, public TVRE::HelpViewer
{
    Q_OBJECT

public:
    // A parent widget is the window that asks when no modal dialog does.
    explicit BrowserHelpViewer(const QString &baseFolder, QObject *parent = nullptr);

    // A page that is missing or that no browser opens is told in problem() and in a message box
    // over the asking window; the box does not wait for the user.
    void openHelpPage(const char *relativePath) override;
    // The file a relative path names; an absolute path stands as it is.
    QString pagePath(const char *relativePath) const;

signals:
    void problem(const QString &message);

private:
    void report(const QString &message);
    QWidget *askingWindow() const;

    QString baseFolder;
};
