#pragma once

#include <QtPlugin>

// One virtual operation, so that a benchmark can load a plugin and get an answer from it as a
// host does from the tool plugin.
class TrivialInterface
{
public:
    virtual ~TrivialInterface() = default;
    virtual int answer(int question) = 0;
};

#define TRIVIAL_INTERFACE_IID "com.quorvix.Bench.TrivialInterface/1.0"
Q_DECLARE_INTERFACE(TrivialInterface, TRIVIAL_INTERFACE_IID)
