#include "screenshots.h"

#include "hostwindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTimer>

namespace {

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
