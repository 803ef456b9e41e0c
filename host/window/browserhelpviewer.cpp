#include "browserhelpviewer.h"

#include "helpwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

BrowserHelpViewer::BrowserHelpViewer(const QString &baseFolder, QObject *parent)
    : QObject(parent),
      baseFolder(baseFolder),
      opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

// The window may sit under a dialog rather than under the viewer's owner.
BrowserHelpViewer::~BrowserHelpViewer()
{
    delete window.data();
}

void BrowserHelpViewer::setOpener(std::function<bool(const QUrl &)> opener)
{
    this->opener = std::move(opener);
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
    else if (!opener(QUrl::fromLocalFile(page)))
        showInWindow(page);
}

void BrowserHelpViewer::showInWindow(const QString &page)
{
    if (!window) {
        window = new HelpWindow([this](const QUrl &url) { return opener(url); }, home());
        connect(window, &HelpWindow::problem, this, &BrowserHelpViewer::report);
    }
    // A modal dialog blocks every window but its own: while one asks, the help window is the
    // dialog's, so it can be read and its links followed, and goes back when the dialog hides.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != window->parentWidget()) {
        window->setParent(modal, window->windowFlags());
        modal->installEventFilter(this);
    }
    window->showPage(page);
    window->show();
    window->raise();
    window->activateWindow();
}

bool BrowserHelpViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && !event->spontaneous() && window
        && watched == window->parentWidget() && watched != home()) {
        watched->removeEventFilter(this);
        const bool shown = window->isVisible();
        window->setParent(home(), window->windowFlags());
        if (shown)
            window->show();
    }
    return QObject::eventFilter(watched, event);
}

HelpWindow *BrowserHelpViewer::helpWindow() const
{
    return window;
}

QWidget *BrowserHelpViewer::home() const
{
    auto *owner = qobject_cast<QWidget *>(parent());
    return owner ? owner->window() : nullptr;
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
