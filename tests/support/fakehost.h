#pragma once

#include "helpviewer.h"
#include "hostfeaturesource.h"
#include "hostvocabulary.h"
#include "toolhost.h"

#include <QByteArrayList>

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
    // Set by settingsChanged: whether a modal dialog was still open at that moment.
    bool dialogOpenAtSettingsChanged = false;
};

class RecordingHelpViewer : public TVRE::HelpViewer
{
public:
    void openHelpPage(const char *relativePath) override;

    QByteArrayList pages;
};
