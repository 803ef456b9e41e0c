#pragma once

#include "hostidentifiers.h"

#include <QString>
#include <QtPlugin>

class QIcon;

namespace TVRE {
class DescriptionSink;
}

// How a plugin describes itself to the host.
class VendorPluginInterface
{
public:
    virtual ~VendorPluginInterface() {}
    virtual QIcon icon() = 0;
    virtual QString vendorName() = 0;
    virtual QString legalNotice() = 0;
    virtual void describe(TVRE::DescriptionSink *sink) = 0;
};

Q_DECLARE_INTERFACE(VendorPluginInterface, VENDOR_PLUGIN_INTERFACE_IID)
