#include "browserhelpviewer.h"

#include "helpwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QWindow>
#include <QWidget>

BrowserHelpViewer::BrowserHelpViewer(const QString &baseFolder, QObject *parent)
    : QObject(parent),
      baseFolder(baseFolder),
      opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

// A viewer with no window of its own leaves its help window without a parent.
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
    // A modal dialog blocks every window but its own: while one asks, the help window is lent
    // to it (its transient window), so it can be read and its links followed, and goes back
    // when the dialog hides.
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != owner) {
        moveUnder(modal);
        owner = modal;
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
        && watched == owner) {
        watched->removeEventFilter(this);
        owner = nullptr;
        moveUnder(home());
    }
    return QObject::eventFilter(watched, event);
}

// Only the native window's owner changes: a new parent widget would make a new native window,
// placed afresh by the window manager, and move the page the reader has open.
void BrowserHelpViewer::moveUnder(QWidget *parent)
{
    window->winId();
    window->windowHandle()->setTransientParent(parent ? parent->window()->windowHandle()
                                                      : nullptr);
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
