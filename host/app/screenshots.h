#pragma once

#include <QString>
#include <QStringList>

class HostWindow;

// The command the terminal runs for screenshots: it prints a sample session, then waits.
QString screenshotCommand();

// Once the sample is on the terminal, renders the window and its open settings dialog to main-window.png and settings-dialog.png
// in folder, on whatever platform is active. The dialog is closed with Cancel, so the settings
// stay as they were. False, with a reason in error, when a file could not be written or the
// sample did not show.
bool saveScreenshots(HostWindow &window, const QString &folder, QStringList *written,
                     QString *error);
