#pragma once

#include <QDialog>

class VendorPluginInterface;

namespace TVRE {
class HelpViewer;
}

// What the plugin says about itself: icon, vendor, legal notice and the attributes of the entry
// it adds to the host's description document. The entry's "ref" opens its help page.
class AboutPluginDialog : public QDialog
{
    Q_OBJECT

public:
    AboutPluginDialog(VendorPluginInterface *vendor, TVRE::HelpViewer *helpViewer,
                      QWidget *parent = nullptr);
};
