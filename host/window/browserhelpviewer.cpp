#include "browserhelpviewer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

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
        report(tr("Help page %1 not found").arg(QDir::toNativeSeparators(page)));
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        report(tr("No browser could open the help page %1").arg(QDir::toNativeSeparators(page)));
}

// A modal dialog that is showing asked (the settings dialog's Help button, the About link);
// else the window the viewer belongs to.
QWidget *BrowserHelpViewer::askingWindow() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (auto *owner = qobject_cast<QWidget *>(parent()))
        return owner->window();
    return QApplication::activeWindow();
}

void BrowserHelpViewer::report(const QString &message)
{
    emit problem(message);
    QWidget *window = askingWindow();
    if (!window)
        return;
    // Opened, not run: the asking dialog's own loop goes on, and nothing waits on the user.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Help page"), message, QMessageBox::Ok,
                                window);
    box->setObjectName(QStringLiteral("helpProblem"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
