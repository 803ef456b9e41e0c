#pragma once

#include "helpviewer.h"
#include "hostfeaturesource.h"
#include "hostvocabulary.h"
#include "toolhost.h"

#include <QByteArrayList>

#include <functional>
#include <list>

// The host's feature object, with HostFeatureSource as its second base as the host lays it out.
class FakeFeatures : public TVRE::HostFeatures
{
public:
    explicit FakeFeatures(int flags) : flags(flags) {}
    void reserved0() override {}
    int featureFlags(int group, int detail) override;

    int flags;
    int calls = 0;
    // Arguments of the last call, to check the plugin asks (1, 0).
    int lastGroup = -1;
    int lastDetail = -1;
};

// A terminal window: reports chosen features (or no feature object) and counts settingsChanged.
class FakeToolHost : public TVRE::ToolHost
{
public:
    static constexpr int AllFeatures = TVRE::AllHostFeatures;

    explicit FakeToolHost(int flags = AllFeatures) : features(flags) {}
    void settingsChanged() override;
    TVRE::HostFeatures *featureSource(int which) override;

    FakeFeatures features;
    bool hasFeatureSource = true;
    int settingsChangedCount = 0;
    // Runs at every settingsChanged, to look at the state the host is told in.
    std::function<void()> onSettingsChanged;
};

// Hands out hosts that live as long as the holder: the registry keeps tables by address, so a
// host freed early would hand its table to the next host allocated there.
class FreshHosts
{
public:
    FakeToolHost *next()
    {
        hosts.emplace_back();
        return &hosts.back().host;
    }

private:
    // A holder, since host objects are not meant to be destroyed through their own type.
    struct HostHolder
    {
        FakeToolHost host;
    };
    std::list<HostHolder> hosts;
};

class RecordingHelpViewer : public TVRE::HelpViewer
{
public:
    void openHelpPage(const char *relativePath) override;

    QByteArrayList pages;
};
