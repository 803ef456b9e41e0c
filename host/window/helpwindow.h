#pragma once

#include <QWidget>

#include <functional>

class QKeyEvent;
class QTextBrowser;
class QUrl;

// The host's own window for its help pages, for a desktop where no browser opens them. Links
// to local files are followed in it; any other link is handed to the desktop. Nothing but local
// files is ever loaded into it.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    // openUrl hands a link to the desktop and says whether anything took it.
    explicit HelpWindow(std::function<bool(const QUrl &)> openUrl, QWidget *parent = nullptr);

    void showPage(const QString &path);
    QTextBrowser *browser() const { return pages; }

signals:
    void problem(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void follow(const QUrl &link);
    void showTitle();

    std::function<bool(const QUrl &)> openUrl;
    QTextBrowser *pages;
};
