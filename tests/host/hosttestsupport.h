#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Paths the build gives the host's tests, and small file helpers: QtCore only, for every part.
namespace HostTest {

inline QString pluginPath()
{
    return QStringLiteral(MOUSEACTIONS_PLUGIN_PATH);
}

inline QString hostExecutable()
{
    return QStringLiteral(MOUSEACTIONS_HOST_EXECUTABLE);
}

inline QString probeExecutable()
{
    return QStringLiteral(MOUSEACTIONS_PTYPROBE);
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace HostTest
