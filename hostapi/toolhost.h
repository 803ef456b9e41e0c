#pragma once

namespace TVRE {

class HostFeatures;

// One terminal window. The plugin calls slots 2 and 3 only; the others are the host's own.
class ToolHost
{
public:
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void settingsChanged() = 0;
    // The plugin always passes 0. Null means the host reports no features.
    virtual HostFeatures *featureSource(int which) = 0;

protected:
    ~ToolHost() = default;
};

} // namespace TVRE
