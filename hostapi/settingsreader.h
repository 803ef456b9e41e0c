#pragma once

#include <QtGlobal>

namespace TVRE {

// The host's settings stream, read side: a cursor over the children of the entered element.
// The plugin calls slots 3, 4, 6, 7 and 11 only.
class SettingsReader
{
public:
    // Size of the buffer the plugin passes to elementName.
    static constexpr int NameBufferSize = 802;

    virtual void reserved0() {}
    virtual void reserved1() {}
    virtual void reserved2() {}
    // Copies the current child's name into buffer, zero-terminated; *size is NameBufferSize on
    // entry and the reader may change it. False when there are no more children.
    virtual bool elementName(char *buffer, qint32 *size) = 0;
    virtual void nextElement() = 0;
    virtual void reserved5() {}
    // Steps into the current element, onto its first child. False: nothing to read, and leave
    // must not be called.
    virtual bool enter() = 0;
    // Back to the entered element's parent, also with children unvisited.
    virtual void leave() = 0;
    virtual void reserved8() {}
    virtual void reserved9() {}
    virtual void reserved10() {}
    virtual qint32 readInteger() = 0;

protected:
    ~SettingsReader() = default;
};

} // namespace TVRE
