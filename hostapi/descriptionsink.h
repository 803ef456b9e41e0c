#pragma once

class QDomDocument;
class QDomElement;

namespace TVRE {

// Collects the plugins' entries for the host's description document.
// The plugin calls slots 1, 4 and 5 only.
class DescriptionSink
{
public:
    virtual void reserved0() {}
    virtual void complete() = 0;
    virtual void reserved2() {}
    virtual void reserved3() {}
    virtual void addElement(QDomElement &element) = 0;
    // Always present: the plugin creates its element in this document without a test.
    virtual QDomDocument &document() = 0;

protected:
    ~DescriptionSink() = default;
};

} // namespace TVRE
