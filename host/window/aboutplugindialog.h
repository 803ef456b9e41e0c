#pragma once

#include "pluginlink/pluginmetadata.h"

#include <QDialog>

class BrowserHelpViewer;
class VendorPluginInterface;

// What the plugin says about itself, as a person reads it: icon, vendor, the name and version
// its module's metadata give, and legal notice, then for each part it describes its title, its
// library and a link to its help page, resolved where helpViewer finds the pages. The link opens
// the page through helpViewer.
class AboutPluginDialog : public QDialog
{
    Q_OBJECT

public:
    AboutPluginDialog(VendorPluginInterface *vendor, BrowserHelpViewer *helpViewer,
                      QWidget *parent = nullptr, const PluginMetadata &metadata = {});
};
