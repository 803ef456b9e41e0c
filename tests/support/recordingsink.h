#pragma once

#include "descriptionsink.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QStringList>

// Records the calls a plugin makes while it describes itself ("document", "addElement", "complete").
class RecordingSink : public TVRE::DescriptionSink
{
public:
    void complete() override;
    void addElement(QDomElement &element) override;
    QDomDocument &document() override;

    QStringList calls;
    QList<QDomElement> elements;
    // Whether each element had a parent node when it arrived.
    QList<bool> arrivedWithParent;

private:
    QDomDocument doc;
};
