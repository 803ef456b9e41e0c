#include "pluginconnection.h"

#include "toolinterface.h"
#include "toolplugininterface.h"
#include "vendorplugininterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace {
// The factory's name for the tool; the tool calls itself "Mouse Actions".
constexpr char ToolName[] = "Mouse actions";
} // namespace

void ToolRelease::operator()(TVRE::ToolInterface *tool) const
{
    if (factory)
        factory->releaseTool(tool);
}

PluginConnection::~PluginConnection()
{
    if (loader.isLoaded())
        loader.unload();
}

QString PluginConnection::defaultPath()
{
    const QString appDir = QCoreApplication::applicationDirPath();
#ifdef MOUSEACTIONS_BUILD_PLUGIN
    if (QFileInfo(appDir).canonicalFilePath()
        == QFileInfo(QStringLiteral(MOUSEACTIONS_BUILD_HOST_DIR)).canonicalFilePath())
        return QStringLiteral(MOUSEACTIONS_BUILD_PLUGIN);
#endif
    const QDir pluginDir(QDir(appDir).filePath(QStringLiteral(MOUSEACTIONS_PLUGIN_DIR_FROM_BIN)));
    return QDir::cleanPath(pluginDir.filePath(QStringLiteral(MOUSEACTIONS_PLUGIN_FILE_NAME)));
}

bool PluginConnection::fail(const QString &path, const QString &reason)
{
    error = QStringLiteral("cannot use plugin %1: %2").arg(path, reason.simplified());
    toolFactory = nullptr;
    vendorInterface = nullptr;
    about = PluginMetadata();
    if (loader.isLoaded())
        loader.unload();
    return false;
}

bool PluginConnection::load(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    loader.setFileName(absolute);
    // Qt reads the metadata from the file without loading it, so a module for another
    // interface never runs any of its code here.
    const QJsonObject metaData = loader.metaData();
    if (metaData.isEmpty())
        return fail(absolute, loader.errorString());
    // Its own identifier is not repeated: the file's text is no one's to print.
    if (metaData.value(QLatin1String("IID")).toString()
        != QLatin1String(TOOL_PLUGIN_INTERFACE_IID)) {
        return fail(absolute, QStringLiteral("it is a plugin for another interface than %1")
                                  .arg(QLatin1String(TOOL_PLUGIN_INTERFACE_IID)));
    }
    const QJsonObject own = metaData.value(QLatin1String("MetaData")).toObject();
    const auto text = [&own](const char *key) {
        return own.value(QLatin1String(key)).toString().left(200).simplified();
    };
    about = PluginMetadata{text("name"), text("version"), text("vendor")};
    QObject *instance = loader.instance();
    if (!instance)
        return fail(absolute, loader.errorString());
    toolFactory = qobject_cast<ToolPluginInterface *>(instance);
    vendorInterface = qobject_cast<VendorPluginInterface *>(instance);
    const QString noCast = QStringLiteral("the plugin object does not answer the cast to %1");
    if (!toolFactory)
        return fail(absolute, noCast.arg(QLatin1String(TOOL_PLUGIN_INTERFACE_IID)));
    if (!vendorInterface)
        return fail(absolute, noCast.arg(QLatin1String(VENDOR_PLUGIN_INTERFACE_IID)));
    if (!toolFactory->toolNames().contains(QLatin1String(ToolName)) || !createTool())
        return fail(absolute, QStringLiteral("the plugin offers no tool \"%1\"")
                                  .arg(QLatin1String(ToolName)));
    error.clear();
    return true;
}

ToolPointer PluginConnection::createTool() const
{
    if (!toolFactory)
        return ToolPointer(nullptr, ToolRelease{});
    TVRE::ToolInterface *tool =
        toolFactory->createTool(QString::fromLatin1(ToolName), nullptr, nullptr, nullptr);
    return ToolPointer(tool, ToolRelease{toolFactory});
}
