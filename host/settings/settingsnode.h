#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// One element of the host's settings: an 8-bit name kept byte for byte, an optional integer and
// child elements. The stream the tool writes and reads, and the XML file, are both this tree.
struct SettingsNode
{
    QByteArray name;
    bool hasValue = false;
    qint32 value = 0;
    QList<SettingsNode> children;

    bool operator==(const SettingsNode &other) const
    {
        return name == other.name && hasValue == other.hasValue && value == other.value
               && children == other.children;
    }
    bool operator!=(const SettingsNode &other) const { return !(*this == other); }
};
