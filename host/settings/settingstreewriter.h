#pragma once

#include "settingsnode.h"
#include "settingswriter.h"

#include <QList>

// The write side of the host's settings stream: fills a tree of elements below a root.
class SettingsTreeWriter : public TVRE::SettingsWriter
{
public:
    explicit SettingsTreeWriter(SettingsNode *root);
    SettingsTreeWriter(const SettingsTreeWriter &) = delete;
    SettingsTreeWriter &operator=(const SettingsTreeWriter &) = delete;

    void beginElement(const char *name) override;
    // An end without a matching begin is ignored: the root stays open.
    void endElement() override;
    void writeInteger(const char *name, qint32 value) override;

    // Whether elements were begun deeper than the settings file can hold; those were dropped.
    bool tooDeep() const { return dropped; }

private:
    SettingsNode *current() const;

    SettingsNode *root;
    // Path of child indices from the root to the open element; pointers would dangle when a
    // parent's list grows.
    QList<int> openPath;
    // Elements begun below the deepest level the file holds, still open.
    int droppedLevels = 0;
    bool dropped = false;
};
