#pragma once

namespace TVRE {

// Answers which terminal features the host supports. Slot 3 is the plugin's; 0 to 2 are the host's.
class HostFeatureSource
{
public:
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void reserved2() {}
    // The feature flags are in the low 8 bits of the result; the plugin always asks (1, 0).
    virtual int featureFlags(int group, int detail) = 0;

protected:
    ~HostFeatureSource() = default;
};

// First base of the host's feature object: an abstract class with a vtable pointer only.
class HostObject
{
public:
    virtual void reserved0() = 0;

protected:
    ~HostObject() = default;
};

// The object ToolHost::featureSource hands out. HostFeatureSource is its second base, so the
// conversion to it moves the address past the first base's vtable pointer.
class HostFeatures : public HostObject, public HostFeatureSource
{
protected:
    ~HostFeatures() = default;
};

} // namespace TVRE
