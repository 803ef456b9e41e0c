#pragma once

#include <QtGlobal>

namespace TVRE {

// The host's settings stream, write side. Element names are zero-terminated 8-bit texts.
// The plugin calls slots 8, 9 and 15 only.
class SettingsWriter
{
public:
    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void reserved2() {}
    virtual void reserved3() {}
    virtual void reserved4() {}
    virtual void reserved5() {}
    virtual void reserved6() {}
    virtual void reserved7() {}
    virtual void beginElement(const char *name) = 0;
    virtual void endElement() = 0;
    virtual void reserved10() {}
    virtual void reserved11() {}
    virtual void reserved12() {}
    virtual void reserved13() {}
    virtual void reserved14() {}
    virtual void writeInteger(const char *name, qint32 value) = 0;

protected:
    ~SettingsWriter() = default;
};

} // namespace TVRE
