#include "hostdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace HostData {

QString folder()
{
    const QDir executable(QCoreApplication::applicationDirPath());
    const QString installed = QDir::cleanPath(
        executable.filePath(QStringLiteral(MOUSEACTIONS_DATA_DIR_FROM_BIN)));
    return QFileInfo(installed).isDir() ? installed : executable.path();
}

QString licenceFile()
{
    const QDir executable(QCoreApplication::applicationDirPath());
    const QString installed = QDir::cleanPath(executable.filePath(
        QStringLiteral(MOUSEACTIONS_DOC_DIR_FROM_BIN "/copyright")));
    return QFileInfo(installed).isFile() ? installed
                                         : executable.filePath(QStringLiteral("LICENSE"));
}

QString iconFile()
{
    return QDir(folder()).filePath(QStringLiteral("mouseactions-host.png"));
}

} // namespace HostData
