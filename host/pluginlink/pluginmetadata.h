#pragma once

#include <QString>

// What a plugin module's metadata says of it (its "MetaData" object); empty where it says nothing.
struct PluginMetadata
{
    QString name;
    QString version;
    QString vendor;
};
