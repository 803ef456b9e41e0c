#pragma once

#include "descriptionsink.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QStringList>

// "section filename=... ref=... title=...": the element's name and its attributes sorted by name.
QString elementText(const QDomElement &element);
// The element the plugin describes itself with, as elementText spells it.
QString pluginDescriptionText();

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
