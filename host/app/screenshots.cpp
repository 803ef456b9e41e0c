#include "screenshots.h"

#include "window/hostwindow.h"
#include "terminal/terminalscreen.h"
#include "window/terminalview.h"

#include <QApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QTimer>

namespace {

const char SampleEnd[] = "Whatever is pasted or sent shows in the log below.";

// printf's format: no quote, no percent sign, no backslash but for the escapes.
const char Sample[] =
    "\\033[1;32muser@workstation\\033[0m:\\033[1;34m~\\033[0m$ ls -l --color projects\\n"
    "total 16\\n"
    "drwxr-xr-x 2 user user 4096 Mar  3 09:12 \\033[1;34malpha\\033[0m\\n"
    "drwxr-xr-x 4 user user 4096 Mar  5 17:40 \\033[1;34mbeta_release\\033[0m\\n"
    "-rw-r--r-- 1 user user  221 Mar  6 08:02 notes.txt\\n"
    "-rwxr-xr-x 1 user user 8712 Mar  6 08:05 \\033[1;32mrun.sh\\033[0m\\n"
    "\\033[1;32muser@workstation\\033[0m:\\033[1;34m~\\033[0m$ cat notes.txt\\n"
    "Every click here is looked up in the plugin bindings and carried out on\\n"
    "this terminal: selections, copies, and text typed to the program.\\n"
    "With the default bindings:\\n"
    "  Left drag ............ Select        Shift+Left ....... Extend Selection\\n"
    "  Left double click .... Move Cursor   Alt+Left drag .... Select Rect\\n"
    "  Right click .......... Copy          Middle click ..... Paste\\n"
    "  Shift+Right double ... Select Word   Shift+Control+Right double: Select Line\\n"
    "Programs that ask for the mouse get the clicks; Shift+click still selects.\\n"
    "Whatever is pasted or sent shows in the log below.\\n"
    "\\033[1;32muser@workstation\\033[0m:\\033[1;34m~\\033[0m$ ";

bool sampleShown(const TerminalScreen &screen)
{
    for (int line = 0; line < screen.rows(); ++line) {
        if (screen.text(line, 0, screen.columns()) == QLatin1String(SampleEnd))
            return true;
    }
    return false;
}

bool waitForSample(const TerminalScreen &screen)
{
    QDeadlineTimer deadline(10000);
    while (!sampleShown(screen)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool savePng(QWidget *widget, const QString &path, QStringList *written, QString *error)
{
    const QImage image = widget->grab().toImage();
    if (image.isNull() || !image.save(path, "PNG")) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    written->append(path);
    return true;
}

} // namespace

bool saveScreenshots(HostWindow &window, const QString &folder, QStringList *written,
                     QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    window.show();
    if (!waitForSample(*window.screen())) {
        *error = QStringLiteral("the sample text did not show on the terminal");
        return false;
    }
    // The last output is shown at the next frame.
    QDeadlineTimer frame(1000);
    while (window.view()->framePending() && !frame.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents();
    if (!savePng(&window, dir.filePath(QStringLiteral("main-window.png")), written, error))
        return false;

    // configure runs the dialog in its own event loop; the dialog is taken from inside it.
    bool dialogSaved = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll.stop();
        dialogSaved =
            savePng(modal, dir.filePath(QStringLiteral("settings-dialog.png")), written, error);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll.start();
    window.configureTool();
    poll.stop();
    if (!dialogSaved && error->isEmpty())
        *error = QStringLiteral("the settings dialog did not open");
    return dialogSaved;
}

QString screenshotCommand()
{
    return QStringLiteral("printf '%1'; exec sleep 86400").arg(QLatin1String(Sample));
}
