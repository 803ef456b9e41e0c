#include "benchmodule.h"

#include "toolplugininterface.h"

#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <cstdlib>

namespace {

ToolPluginInterface *factoryAt(QPluginLoader &loader)
{
    auto *factory = qobject_cast<ToolPluginInterface *>(loader.instance());
    if (!factory) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(loader.fileName()),
                     qPrintable(loader.errorString()));
        std::exit(1);
    }
    return factory;
}

QByteArray mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    return maps.readAll();
}

} // namespace

ToolPluginInterface *loadedToolFactory()
{
    static QPluginLoader loader(QStringLiteral(MOUSEACTIONS_PLUGIN_PATH));
    static ToolPluginInterface *factory = factoryAt(loader);
    return factory;
}

ToolPluginInterface *loadedFactoryNamedBy(const char *variable)
{
    static std::map<std::string, std::unique_ptr<QPluginLoader>> loaders;
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<QPluginLoader> &loader = loaders[variable];
    if (!loader)
        loader = std::make_unique<QPluginLoader>(path);
    return factoryAt(*loader);
}

bool libraryUnmapped(const QString &fileName)
{
    return !mappedFiles().contains(QFileInfo(fileName).fileName().toLocal8Bit());
}

bool libraryMapped(const QString &prefix)
{
    return mappedFiles().contains("/" + prefix.toLocal8Bit());
}
