#pragma once

#include "hostidentifiers.h"

#include <QStringList>
#include <QtPlugin>

namespace TVRE {
class ToolInterface;
}

// The host's tool factory interface.
class ToolPluginInterface
{
public:
    virtual ~ToolPluginInterface() {}
    virtual QStringList toolNames() = 0;
    // hostContext is the host's own; first and second are handed to the tool unchanged.
    virtual TVRE::ToolInterface *createTool(const QString &name, void *hostContext, void *first,
                                            void *second) = 0;
    virtual void releaseTool(TVRE::ToolInterface *tool) = 0;
};

Q_DECLARE_INTERFACE(ToolPluginInterface, TOOL_PLUGIN_INTERFACE_IID)
