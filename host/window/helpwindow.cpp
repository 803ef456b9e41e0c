#include "helpwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(std::function<bool(const QUrl &)> openUrl, QWidget *parent)
    : QWidget(parent, Qt::Window), openUrl(std::move(openUrl)), pages(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    pages->setObjectName(QStringLiteral("helpPage"));
    // QTextBrowser reads only local files and Qt resources; links are ours to route, so a
    // link to the web goes to the desktop and never into this window.
    pages->setOpenLinks(false);
    connect(pages, &QTextBrowser::anchorClicked, this, &HelpWindow::follow);
    connect(pages, &QTextBrowser::sourceChanged, this, &HelpWindow::showTitle);

    auto *back = new QPushButton(tr("&Back"), this);
    auto *forward = new QPushButton(tr("&Forward"), this);
    auto *close = new QPushButton(tr("&Close"), this);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, pages, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, pages, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(pages, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(pages, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(pages);
    resize(720, 640);
    // Keys read the page from the start.
    pages->setFocus();
}

void HelpWindow::showPage(const QString &path)
{
    pages->setSource(QUrl::fromLocalFile(path));
    showTitle();
}

// Escape closes it, as it closes the host's dialogs; the page and the buttons leave it to us.
void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

void HelpWindow::follow(const QUrl &link)
{
    const QUrl url = pages->source().resolved(link);
    if (!url.isLocalFile()) {
        if (!openUrl(url))
            emit problem(tr("No program could open the link %1").arg(url.toDisplayString()));
        return;
    }
    const QString path = url.toLocalFile();
    if (QFileInfo(path).isFile())
        pages->setSource(url);
    else
        emit problem(tr("Help page %1 not found").arg(QDir::toNativeSeparators(path)));
}

void HelpWindow::showTitle()
{
    const QString title = pages->documentTitle();
    const QString page = title.isEmpty() ? pages->source().fileName() : title;
    setWindowTitle(tr("%1 - Help").arg(page));
}
