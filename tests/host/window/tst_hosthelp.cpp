#include "settingsfiletest.h"
#include "windowtestsupport.h"

#include "window/aboutplugindialog.h"
#include "window/browserhelpviewer.h"
#include "pluginlink/descriptioncollector.h"
#include "window/helpwindow.h"
#include "window/hostwindow.h"
#include "pluginlink/pluginconnection.h"
#include "toolinterface.h"

#include <QDomDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

enum Asker { MainWindow, SettingsHelp, AboutLink };

QString hostFolder()
{
    return QFileInfo(HostTest::hostExecutable()).absolutePath();
}

// Texts of the About dialog's labels, by object name; the form's own row labels under "".
QMultiMap<QString, QString> labelTexts(const QWidget *dialog)
{
    QMultiMap<QString, QString> texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts.insert(label->objectName(), label->text());
    return texts;
}

// Clicks the link that fills a label on its first characters.
void clickLink(QLabel *label)
{
    const QRect text = label->contentsRect();
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier,
                      QPoint(text.left() + 4, text.center().y()));
}

// Asks for the page the way asker does, request(asker's widget, ask) doing the asking: the
// main window's viewer itself, the settings dialog's Help button, the About dialog's link.
template <typename Vendor, typename Request>
void askForHelp(Asker asker, HostWindow *window, BrowserHelpViewer *viewer, Vendor vendor,
                const QString &page, Request request)
{
    switch (asker) {
    case MainWindow:
        request(window, [&] { viewer->openHelpPage(("./" + page).toLatin1().constData()); });
        break;
    case SettingsHelp:
        HostTest::onNextModal(window, [&](QWidget *modal) {
            for (QPushButton *button : modal->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("&Help"))
                    request(modal, [button] { QTest::mouseClick(button, Qt::LeftButton); });
            }
            qobject_cast<QDialog *>(modal)->reject();
        });
        window->tool()->configure(window, viewer);
        break;
    case AboutLink: {
        HostTest::onNextModal(window, [&](QWidget *modal) {
            if (auto *link = modal->findChild<QLabel *>(QStringLiteral("helpLink")))
                request(modal, [link] { clickLink(link); });
            qobject_cast<QDialog *>(modal)->reject();
        });
        AboutPluginDialog about(vendor, viewer, window);
        about.exec();
        break;
    }
    }
}

// Clicks the link to href in a page shown in the help window.
bool clickAnchor(QTextBrowser *browser, const QString &href)
{
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().anchorHref() != href)
                continue;
            QTextCursor cursor(browser->document());
            cursor.setPosition(fragment.fragment().position() + 1);
            browser->setTextCursor(cursor);
            browser->ensureCursorVisible();
            const QRect at = browser->cursorRect(cursor);
            // Through the window, as the platform delivers it: a window a modal dialog blocks
            // never gets the click.
            QTest::mouseClick(browser->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              browser->viewport()->mapTo(browser->window(),
                                                         QPoint(at.right() + 1, at.center().y())));
            return true;
        }
    }
    return false;
}

int helpWindowCount()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == QLatin1String("helpWindow");
    return count;
}

} // namespace

class tst_HostHelp : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void aboutPlugin();
    void sections_data();
    void sections();
    void helpProblem_data();
    void helpProblem();
    void helpWindow_data();
    void helpWindow();
    void helpLinks_data();
    void helpLinks();
    void pageToBrowser();

private:
    std::unique_ptr<HostWindow> newWindow();
};

void tst_HostHelp::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_HostHelp::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
}

std::unique_ptr<HostWindow> tst_HostHelp::newWindow()
{
    auto window = std::make_unique<HostWindow>(plugin, settingsPath, TVRE::AllHostFeatures);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    return window;
}

// What a person reads: the vendor, the notice, then the plugin's part by title, its library and
// a link to the page installed beside the host; none of the description's element or attribute
// names.
void tst_HostHelp::aboutPlugin()
{
    BrowserHelpViewer viewer(hostFolder());
    AboutPluginDialog dialog(plugin.vendor(), &viewer, nullptr, plugin.metadata());
    dialog.show();
    const QMultiMap<QString, QString> texts = labelTexts(&dialog);

    QCOMPARE(texts.values(QStringLiteral("vendorLabel")), QStringList{"Quorvix Ltd"});
    // From the module's metadata, read before it was loaded.
    QCOMPARE(texts.values(QStringLiteral("pluginLabel")),
             QStringList{"Mouse actions, version " MOUSEACTIONS_VERSION});
    QCOMPARE(plugin.metadata().vendor, QStringLiteral("Quorvix Ltd"));
    QVERIFY2(texts.value(QStringLiteral("noticeLabel")).contains(QStringLiteral("Quorvix Ltd")),
             qPrintable(texts.value(QStringLiteral("noticeLabel"))));
    const auto *icon = dialog.findChild<QLabel *>(QStringLiteral("iconLabel"));
    QVERIFY2(icon, "no icon label");
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QVERIFY2(!icon->pixmap().isNull(), "no icon shown");
#else
    QVERIFY2(!icon->pixmap(Qt::ReturnByValue).isNull(), "no icon shown");
#endif

    QCOMPARE(texts.values(QStringLiteral("titleLabel")), QStringList{"Mouse Action Tool"});
    QCOMPARE(texts.values(QStringLiteral("libraryLabel")), QStringList{"os_mouseactionplugin"});
    QCOMPARE(texts.values(QStringLiteral("helpLink")).size(), 1);
    const QRegularExpressionMatch link =
        QRegularExpression(QStringLiteral("^<a href=\"([^\"]*)\">([^<]*)</a>$"))
            .match(texts.value(QStringLiteral("helpLink")));
    QVERIFY2(link.hasMatch(), qPrintable(texts.value(QStringLiteral("helpLink"))));
    const QString page = QDir(hostFolder()).filePath(QStringLiteral("mouseactionplugin.html"));
    QCOMPARE(QUrl(link.captured(1)), QUrl::fromLocalFile(page));
    QCOMPARE(link.captured(2), QStringLiteral("mouseactionplugin.html"));
    QVERIFY2(HostTest::readFile(page).contains("<title>Mouse Action Tool</title>"),
             qPrintable(page));

    const QRegularExpression dump(
        QStringLiteral("Entry|section|title|filename|\\bref\\b|\\./"));
    for (const QString &text : texts) {
        if (!texts.key(text).startsWith(QLatin1String("helpLink")))
            QVERIFY2(!dump.match(text).hasMatch(), qPrintable(text));
    }
    QVERIFY2(texts.values().contains(QStringLiteral("Library:")), "no Library: row");
    QVERIFY2(texts.values().contains(QStringLiteral("Help page:")), "no Help page: row");
}

void tst_HostHelp::sections_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QStringList>("attributes"); // name, value, name, value, ...
    QTest::addColumn<QStringList>("shown");      // title, library, page; empty when not shown

    QTest::newRow("all three, with blanks around")
        << "section" << QStringList{"title", " Mouse  Action Tool ", "filename", "lib ",
                                    "ref", " ./page.html"}
        << QStringList{"Mouse Action Tool", "lib", "./page.html"};
    QTest::newRow("no title: named by its library")
        << "section" << QStringList{"filename", "lib", "ref", "./page.html"}
        << QStringList{"lib", "lib", "./page.html"};
    QTest::newRow("no page") << "section" << QStringList{"title", "Tool"}
                             << QStringList{"Tool", "", ""};
    QTest::newRow("only a page") << "section" << QStringList{"ref", "p.html"}
                                 << QStringList{"", "", "p.html"};
    QTest::newRow("nothing to show") << "section" << QStringList{"other", "x"} << QStringList();
    QTest::newRow("not a section") << "chapter" << QStringList{"title", "Tool", "ref", "p.html"}
                                   << QStringList();
}

// Descriptions as other plugins might send them.
void tst_HostHelp::sections()
{
    QFETCH(QString, element);
    QFETCH(QStringList, attributes);
    QFETCH(QStringList, shown);

    DescriptionCollector collector;
    QDomElement entry = collector.document().createElement(element);
    for (int i = 0; i + 1 < attributes.size(); i += 2)
        entry.setAttribute(attributes.at(i), attributes.at(i + 1));
    collector.addElement(entry);
    collector.complete();

    const QList<DescriptionCollector::Section> sections = collector.sections();
    QCOMPARE(sections.size(), shown.isEmpty() ? 0 : 1);
    if (shown.isEmpty())
        return;
    QCOMPARE(sections.at(0).title, shown.at(0));
    QCOMPARE(sections.at(0).library, shown.at(1));
    QCOMPARE(QString::fromLatin1(sections.at(0).helpPage), shown.at(2));
}

void tst_HostHelp::helpProblem_data()
{
    QTest::addColumn<int>("asker");
    QTest::addColumn<bool>("pageThere");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("said");

    const QString settingsPage = QStringLiteral("doc/mouse_actions.html");
    const QString pluginPage = QStringLiteral("mouseactionplugin.html");
    const QString missing = QStringLiteral("Help page %1 not found");
    // A page that is there and that no browser opens is shown in the help window (helpWindow).
    QTest::newRow("main window, page missing") << int(MainWindow) << false << pluginPage << missing;
    QTest::newRow("settings dialog's Help, page missing")
        << int(SettingsHelp) << false << settingsPage << missing;
    QTest::newRow("About link, page missing") << int(AboutLink) << false << pluginPage << missing;
}

// The box goes over the window or dialog that asked, says which page, and leaves the asking
// loop running: the request returns with the box open.
void tst_HostHelp::helpProblem()
{
    QFETCH(int, asker);
    QFETCH(bool, pageThere);
    QFETCH(QString, page);
    QFETCH(QString, said);
    if (pageThere && QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("a platform other than offscreen may open a real browser");

    const auto window = newWindow();
    const QString folder = pageThere ? hostFolder() : scratch->path();
    auto *viewer = new BrowserHelpViewer(folder, window.get());
    const QString path = QDir(folder).filePath(page);
    QCOMPARE(QFileInfo(path).isFile(), pageThere);
    QSignalSpy problems(viewer, &BrowserHelpViewer::problem);
    if (pageThere)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QPlatformServices")));

    // A box that waited for the user would run its own loop inside the request: close it from
    // there and fail, instead of hanging.
    bool requesting = false;
    bool waited = false;
    QTimer guard;
    guard.setInterval(20);
    connect(&guard, &QTimer::timeout, this, [&] {
        if (!requesting)
            return;
        waited = true;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("helpProblem"))
                widget->close();
        }
    });
    guard.start();

    QPointer<QMessageBox> box;
    QString text;
    bool shown = false;
    bool overAsker = false;
    const auto request = [&](QWidget *over, const std::function<void()> &ask) {
        requesting = true;
        ask();
        requesting = false;
        box = over->findChild<QMessageBox *>(QStringLiteral("helpProblem"));
        if (box) {
            text = box->text();
            shown = box->isVisible();
            overAsker = box->parentWidget() == over;
            box->close();
        }
    };

    askForHelp(Asker(asker), window.get(), viewer, plugin.vendor(), page, request);

    QVERIFY2(!waited, "the message box waited for the user inside the request");
    QCOMPARE(problems.count(), 1);
    QVERIFY2(!text.isEmpty(), "no message box over the asking window");
    QVERIFY2(shown, "the message box was not shown");
    QVERIFY2(overAsker, "the message box is not over the window that asked");
    QCOMPARE(text, said.arg(QDir::toNativeSeparators(QDir::cleanPath(path))));
    QCOMPARE(problems.at(0).at(0).toString(), text);
    QTRY_VERIFY2(!box, "the closed box stays");
}

void tst_HostHelp::helpWindow_data()
{
    QTest::addColumn<int>("asker");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("link");       // followed in the window; "" for none
    QTest::addColumn<QString>("linkedTitle");

    const QString settingsPage = QStringLiteral("doc/mouse_actions.html");
    const QString settingsTitle = QStringLiteral("Mouse Action Settings");
    const QString settingsText =
        QStringLiteral("This dialog decides what a mouse click in the terminal does.");
    const QString pluginPage = QStringLiteral("mouseactionplugin.html");
    const QString pluginTitle = QStringLiteral("Mouse Action Tool");
    const QString pluginText =
        QStringLiteral("The mouse action tool is a plugin for the terminal.");
    QTest::newRow("main window") << int(MainWindow) << pluginPage << pluginTitle << pluginText
                                 << settingsPage << settingsTitle;
    QTest::newRow("settings dialog's Help") << int(SettingsHelp) << settingsPage << settingsTitle
                                            << settingsText << QString() << QString();
    QTest::newRow("About link") << int(AboutLink) << pluginPage << pluginTitle << pluginText
                                << settingsPage << settingsTitle;
}

// No browser opens the page (the offscreen platform has none): the host's own window shows it,
// readable and its links followed while the dialog that asked is still open, and stays when
// that dialog closes; the next request reuses it.
void tst_HostHelp::helpWindow()
{
    QFETCH(int, asker);
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, link);
    QFETCH(QString, linkedTitle);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("a platform other than offscreen may open a real browser");

    const auto window = newWindow();
    auto *viewer = new BrowserHelpViewer(hostFolder(), window.get());
    QSignalSpy problems(viewer, &BrowserHelpViewer::problem);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QPlatformServices")));

    struct Seen {
        QPointer<HelpWindow> help;
        bool shown = false;
        bool box = false;
        QString title;
        QString text;
        bool pagedDown = false;
        bool linkFound = false;
        QString linkedTitle;
    } seen;
    const auto request = [&](QWidget *over, const std::function<void()> &ask) {
        ask();
        seen.box = over->findChild<QMessageBox *>(QStringLiteral("helpProblem")) != nullptr;
        seen.help = viewer->helpWindow();
        if (!seen.help)
            return;
        seen.shown = seen.help->isVisible();
        seen.title = seen.help->windowTitle();
        seen.text = seen.help->browser()->toPlainText();
        // Read on with the keyboard: Space pages down, unless a modal dialog blocks the window.
        QTest::keyClick(seen.help->windowHandle(), Qt::Key_Space);
        seen.pagedDown = seen.help->browser()->verticalScrollBar()->value() > 0;
        if (!link.isEmpty()) {
            seen.linkFound = clickAnchor(seen.help->browser(), link);
            seen.linkedTitle = seen.help->windowTitle();
        }
    };

    askForHelp(Asker(asker), window.get(), viewer, plugin.vendor(), page, request);

    QVERIFY2(seen.help, "no help window");
    QVERIFY2(seen.shown, "the help window was not shown");
    QVERIFY2(!seen.box, "a message box instead of the page");
    QCOMPARE(problems.count(), 0);
    QCOMPARE(seen.title, tr("%1 - Help").arg(title));
    QVERIFY2(seen.text.contains(text), qPrintable(seen.text.left(200)));
    QVERIFY2(seen.pagedDown, "the page took no keys");
    if (!link.isEmpty()) {
        QVERIFY2(seen.linkFound, qPrintable(link));
        QCOMPARE(seen.linkedTitle, tr("%1 - Help").arg(linkedTitle));
    }

    // Back under the host window once the dialog is gone, still open, and reused.
    QVERIFY2(seen.help, "the help window went with the dialog");
    QVERIFY2(seen.help->isVisible(), "the help window closed with the dialog");
    QCOMPARE(seen.help->parentWidget(), window.get());
    seen.help->close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("QPlatformServices")));
    viewer->openHelpPage("./doc/mouse_actions.html");
    QCOMPARE(viewer->helpWindow(), seen.help.data());
    QVERIFY(seen.help->isVisible());
    QCOMPARE(seen.help->windowTitle(), QStringLiteral("Mouse Action Settings - Help"));
    QCOMPARE(helpWindowCount(), 1);
    QCOMPARE(problems.count(), 0);
    // Escape closes it, as it closes the dialogs, from the page, which has the keys.
    QTest::keyClick(seen.help->browser(), Qt::Key_Escape);
    QVERIFY2(!seen.help->isVisible(), "Escape left the help window open");
}

void tst_HostHelp::helpLinks_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("desktopTakes"); // what the desktop's opener answers
    QTest::addColumn<QString>("opened");    // the URL handed to the desktop; "" for none
    QTest::addColumn<QString>("title");     // the window's title after the click
    QTest::addColumn<QString>("problem");   // {folder}: the scratch folder

    const QString web = QStringLiteral("https://example.org/guide.html");
    const QString mail = QStringLiteral("mailto:help@example.org");
    QTest::newRow("a page beside it: followed in the window")
        << "other.html" << true << "" << "Other Page - Help" << "";
    QTest::newRow("a page in a subfolder: followed in the window")
        << "sub/deeper.html" << true << "" << "Deeper Page - Help" << "";
    QTest::newRow("a web page: to the desktop") << web << true << web << "Index Page - Help" << "";
    QTest::newRow("a mail address: to the desktop")
        << mail << true << mail << "Index Page - Help" << "";
    QTest::newRow("a web page nothing opens")
        << web << false << web << "Index Page - Help"
        << "No program could open the link " + web;
    QTest::newRow("a missing page") << "gone.html" << true << "" << "Index Page - Help"
                                    << "Help page {folder}/gone.html not found";
}

// Only local pages are loaded into the window; any other link goes to the desktop.
void tst_HostHelp::helpLinks()
{
    QFETCH(QString, href);
    QFETCH(bool, desktopTakes);
    QFETCH(QString, opened);
    QFETCH(QString, title);
    QFETCH(QString, problem);

    const auto page = [](const QString &title, const QString &body) {
        return QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>")
            .arg(title, body)
            .toUtf8();
    };
    QVERIFY(QDir(scratch->path()).mkpath(QStringLiteral("sub")));
    const auto write = [this](const char *name, const QByteArray &bytes) {
        return HostTest::writeFile(scratch->filePath(QString::fromLatin1(name)), bytes);
    };
    QVERIFY(write("index.html", page(QStringLiteral("Index Page"),
                                     QStringLiteral("<p><a href=\"%1\">the link</a></p>")
                                         .arg(href.toHtmlEscaped()))));
    QVERIFY(write("other.html", page(QStringLiteral("Other Page"), QStringLiteral("other"))));
    QVERIFY(write("sub/deeper.html", page(QStringLiteral("Deeper Page"), QStringLiteral("deeper"))));

    BrowserHelpViewer viewer(scratch->path());
    QList<QUrl> handed;
    bool takes = false;
    viewer.setOpener([&](const QUrl &url) {
        handed << url;
        return takes;
    });
    QSignalSpy problems(&viewer, &BrowserHelpViewer::problem);
    viewer.openHelpPage("./index.html");
    QVERIFY2(viewer.helpWindow(), "no help window");
    QCOMPARE(handed, QList<QUrl>{QUrl::fromLocalFile(QDir(scratch->path()).filePath("index.html"))});
    handed.clear();
    QCOMPARE(viewer.helpWindow()->windowTitle(), QStringLiteral("Index Page - Help"));

    takes = desktopTakes;
    QTextBrowser *browser = viewer.helpWindow()->browser();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.helpWindow()));
    QVERIFY2(clickAnchor(browser, href), qPrintable(href));
    QCOMPARE(handed, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QCOMPARE(viewer.helpWindow()->windowTitle(), title);
    QVERIFY2(browser->source().isLocalFile(), qPrintable(browser->source().toString()));
    QCOMPARE(problems.count(), problem.isEmpty() ? 0 : 1);
    if (!problem.isEmpty())
        QCOMPARE(problems.at(0).at(0).toString(),
                 QString(problem).replace(
                     QLatin1String("{folder}"),
                     QDir::toNativeSeparators(QDir::cleanPath(scratch->path()))));
}

// A desktop that opens the page leaves the host's window unmade.
void tst_HostHelp::pageToBrowser()
{
    BrowserHelpViewer viewer(hostFolder());
    QList<QUrl> handed;
    viewer.setOpener([&](const QUrl &url) {
        handed << url;
        return true;
    });
    QSignalSpy problems(&viewer, &BrowserHelpViewer::problem);
    viewer.openHelpPage("./doc/mouse_actions.html");
    QCOMPARE(handed, QList<QUrl>{QUrl::fromLocalFile(viewer.pagePath("./doc/mouse_actions.html"))});
    QVERIFY2(!viewer.helpWindow(), "a help window beside the browser");
    QCOMPARE(helpWindowCount(), 0);
    QCOMPARE(problems.count(), 0);
}

QTEST_MAIN(tst_HostHelp)
#include "tst_hosthelp.moc"
