#include "descriptioncollector.h"

DescriptionCollector::DescriptionCollector()
{
    doc.appendChild(doc.createElement(QStringLiteral("description")));
}

void DescriptionCollector::complete()
{
    completed = true;
}

// Entries arrive without a parent; the host files them under its document element.
void DescriptionCollector::addElement(QDomElement &element)
{
    doc.documentElement().appendChild(element);
    added.append(element);
}

QDomDocument &DescriptionCollector::document()
{
    return doc;
}
