#pragma once

#include <QString>
#include <QStringList>

class HostWindow;

// Renders the window and its open settings dialog to main-window.png and settings-dialog.png
// in folder, on whatever platform is active. The dialog is closed with Cancel, so the settings
// stay as they were. False, with a reason in error, when a file could not be written.
bool saveScreenshots(HostWindow &window, const QString &folder, QStringList *written,
                     QString *error);
