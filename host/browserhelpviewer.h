#pragma once

#include "helpviewer.h"

#include <QObject>
#include <QString>

// Opens the plugin's help pages in the system browser. The plugin names them relative to the
// host's folder ("./doc/mouse_actions.html"), where the host installs them.
class BrowserHelpViewer : public QObject, public TVRE::HelpViewer
{
    Q_OBJECT

public:
    explicit BrowserHelpViewer(const QString &baseFolder, QObject *parent = nullptr);

    void openHelpPage(const char *relativePath) override;
    // The file a relative path names; an absolute path stands as it is.
    QString pagePath(const char *relativePath) const;

signals:
    void problem(const QString &message);

private:
    QString baseFolder;
};
