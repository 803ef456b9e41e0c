#include "browserhelpviewer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

BrowserHelpViewer::BrowserHelpViewer(const QString &baseFolder, QObject *parent)
    : QObject(parent), baseFolder(baseFolder)
{
}

QString BrowserHelpViewer::pagePath(const char *relativePath) const
{
    return QDir::cleanPath(QDir(baseFolder).absoluteFilePath(QString::fromLatin1(relativePath)));
}

void BrowserHelpViewer::openHelpPage(const char *relativePath)
{
    if (!relativePath)
        return;
    const QString page = pagePath(relativePath);
    if (!QFileInfo(page).isFile())
        emit problem(QStringLiteral("Help page %1 not found").arg(page));
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        emit problem(QStringLiteral("No browser could open the help page %1").arg(page));
}
