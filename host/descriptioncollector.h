#pragma once

#include "descriptionsink.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>

// The host's description document: plugins add their entries through it.
class DescriptionCollector : public TVRE::DescriptionSink
{
public:
    DescriptionCollector();

    void complete() override;
    void addElement(QDomElement &element) override;
    QDomDocument &document() override;

    QList<QDomElement> entries() const { return added; }
    bool isComplete() const { return completed; }

private:
    QDomDocument doc;
    QList<QDomElement> added;
    bool completed = false;
};
