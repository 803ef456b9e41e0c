#include "fakehost.h"

int FakeFeatures::featureFlags(int group, int detail)
{
    ++calls;
    lastGroup = group;
    lastDetail = detail;
    return flags;
}

void FakeToolHost::settingsChanged()
{
    ++settingsChangedCount;
    // The count is already raised when the callback runs. An empty std::function would throw if
    // called.
    if (onSettingsChanged)
        onSettingsChanged();
}

TVRE::HostFeatures *FakeToolHost::featureSource(int)
{
    return hasFeatureSource ? &features : nullptr;
}

void RecordingHelpViewer::openHelpPage(const char *relativePath)
{
    // QByteArray copies the text, so the record outlives the caller's buffer.
    pages.append(QByteArray(relativePath));
}
