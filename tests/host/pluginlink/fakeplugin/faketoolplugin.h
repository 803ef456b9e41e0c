#pragma once

#include "toolplugininterface.h"
#include "vendorplugininterface.h"

#include <QObject>

// A tool plugin other than ours, written against hostapi/ alone. One source builds every
// variant the plugin link's tests load; each variant differs from "good" in one thing.
// Without the vendor interface, the same functions stand outside any interface.
#if defined(FAKE_VARIANT_NOVENDOR)
#define FAKE_VENDOR_OVERRIDE
#else
#define FAKE_VENDOR_OVERRIDE override
#endif

class FakeToolPlugin : public QObject,
                       public ToolPluginInterface
#if !defined(FAKE_VARIANT_NOVENDOR)
    ,
                       public VendorPluginInterface
#endif
{
    Q_OBJECT
#if defined(FAKE_VARIANT_WRONGIID)
    Q_PLUGIN_METADATA(IID "org.example.OtherHost.ToolPluginInterface/1.0" FILE "fakeplugin.json")
#elif defined(FAKE_VARIANT_NOMETADATA)
    Q_PLUGIN_METADATA(IID TOOL_PLUGIN_INTERFACE_IID)
#elif defined(FAKE_VARIANT_BADMETADATA)
    Q_PLUGIN_METADATA(IID TOOL_PLUGIN_INTERFACE_IID FILE "badmetadata.json")
#else
    Q_PLUGIN_METADATA(IID TOOL_PLUGIN_INTERFACE_IID FILE "fakeplugin.json")
#endif
#if defined(FAKE_VARIANT_NOVENDOR)
    Q_INTERFACES(ToolPluginInterface)
#else
    Q_INTERFACES(ToolPluginInterface VendorPluginInterface)
#endif

public:
    QStringList toolNames() override;
    TVRE::ToolInterface *createTool(const QString &name, void *hostContext, void *first,
                                    void *second) override;
    void releaseTool(TVRE::ToolInterface *tool) override;

    QIcon icon() FAKE_VENDOR_OVERRIDE;
    QString vendorName() FAKE_VENDOR_OVERRIDE;
    QString legalNotice() FAKE_VENDOR_OVERRIDE;
    void describe(TVRE::DescriptionSink *sink) FAKE_VENDOR_OVERRIDE;
};
