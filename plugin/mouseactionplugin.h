#pragma once

#include "toolplugininterface.h"
#include "vendorplugininterface.h"

#include <QObject>

// The library's one plugin object: the tool factory and the vendor description.
class MouseActionPlugin : public QObject, public ToolPluginInterface, public VendorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TOOL_PLUGIN_INTERFACE_IID FILE "mouseactionplugin.json")
    Q_INTERFACES(ToolPluginInterface VendorPluginInterface)

public:
    QStringList toolNames() override;
    TVRE::ToolInterface *createTool(const QString &name, void *hostContext, void *first,
                                    void *second) override;
    void releaseTool(TVRE::ToolInterface *tool) override;

    QIcon icon() override;
    QString vendorName() override;
    QString legalNotice() override;
    void describe(TVRE::DescriptionSink *sink) override;
};
