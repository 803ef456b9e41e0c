#pragma once

#include "hostfeaturesource.h"

// The window's feature object: what ToolHost::featureSource hands the tool. It derives from
// HostFeatures so that HostFeatureSource sits at the second base's address, as the tool expects.
class FeatureObject final : public TVRE::HostFeatures
{
public:
    explicit FeatureObject(int flags) : flags(flags) {}

    void reserved0() override {}
    int featureFlags(int group, int detail) override;

    int flags;
};
