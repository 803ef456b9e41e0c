#pragma once

#include "settingsnode.h"
#include "settingsreader.h"

#include <QList>

// The read side of the host's settings stream: a cursor over one element's children. It starts
// standing on child `position` of root, as the host stands on a tool's element before it calls
// load; a position past the end stands on nothing, so enter fails.
class SettingsTreeReader : public TVRE::SettingsReader
{
public:
    SettingsTreeReader(const SettingsNode &root, int position);
    SettingsTreeReader(const SettingsTreeReader &) = delete;
    SettingsTreeReader &operator=(const SettingsTreeReader &) = delete;

    bool elementName(char *buffer, qint32 *size) override;
    void nextElement() override;
    bool enter() override;
    void leave() override;
    qint32 readInteger() override;

private:
    struct Frame
    {
        const SettingsNode *parent;
        int index;
    };
    const SettingsNode *current() const;

    QList<Frame> frames;
};
