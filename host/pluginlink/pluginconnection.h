#pragma once

#include "pluginmetadata.h"

#include <QPluginLoader>
#include <QString>

#include <memory>

class ToolPluginInterface;
class VendorPluginInterface;

namespace TVRE {
class ToolInterface;
}

// Hands a tool back to the factory that made it.
struct ToolRelease
{
    ToolPluginInterface *factory = nullptr;
    void operator()(TVRE::ToolInterface *tool) const;
};
using ToolPointer = std::unique_ptr<TVRE::ToolInterface, ToolRelease>;

// The loaded plugin module and its two interfaces. Tools made through it must be released
// before it goes, since unloading deletes the plugin object.
class PluginConnection
{
public:
    PluginConnection() = default;
    PluginConnection(const PluginConnection &) = delete;
    PluginConnection &operator=(const PluginConnection &) = delete;
    ~PluginConnection();

    // The installed module, found relative to the running executable so the installed tree can
    // move.
    static QString installedPath();

    // Reads the module's metadata, then loads it and casts its instance to both interfaces.
    // False, with a one-line reason naming the path in errorString(), when the file is missing,
    // is no plugin, names another interface identifier (then it is never loaded), will not load,
    // does not answer both casts, or offers no "Mouse actions" tool.
    bool load(const QString &path);
    QString errorString() const { return error; }
    const PluginMetadata &metadata() const { return about; }

    ToolPluginInterface *tools() const { return toolFactory; }
    VendorPluginInterface *vendor() const { return vendorInterface; }
    // A new "Mouse actions" tool, null when the factory refuses.
    ToolPointer createTool() const;

private:
    bool fail(const QString &path, const QString &reason);

    QPluginLoader loader;
    ToolPluginInterface *toolFactory = nullptr;
    VendorPluginInterface *vendorInterface = nullptr;
    QString error;
    PluginMetadata about;
};
