#include "benchmodule.h"

#include "toolplugininterface.h"

#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>

#include <cstdio>
#include <cstdlib>

ToolPluginInterface *loadedToolFactory()
{
    static QPluginLoader loader(QStringLiteral(MOUSEACTIONS_PLUGIN_PATH));
    static ToolPluginInterface *factory = qobject_cast<ToolPluginInterface *>(loader.instance());
    if (!factory) {
        std::fprintf(stderr, "cannot load %s: %s\n", MOUSEACTIONS_PLUGIN_PATH,
                     qPrintable(loader.errorString()));
        std::exit(1);
    }
    return factory;
}

bool libraryUnmapped(const QString &fileName)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return !maps.readAll().contains(QFileInfo(fileName).fileName().toLocal8Bit());
}
