#pragma once

#include "hosttestsupport.h"

#include "pluginlink/pluginconnection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// What the tests of the host's settings and windows stand on: the real plugin, loaded once
// from initTestCase, and a settings file in a folder of its own, made again from init for
// every test function and row.
class SettingsFileTest
{
protected:
    // Why it failed is in plugin.errorString().
    bool loadPlugin() { return plugin.load(HostTest::pluginPath()); }
    bool newScratch()
    {
        scratch = std::make_unique<QTemporaryDir>();
        settingsPath = scratch->filePath(QStringLiteral("settings.xml"));
        return scratch->isValid();
    }
    ToolPointer newTool() const { return plugin.createTool(); }

    PluginConnection plugin;
    std::unique_ptr<QTemporaryDir> scratch;
    QString settingsPath;
};
