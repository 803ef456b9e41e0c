#include "recordingsink.h"

void RecordingSink::complete()
{
    calls << QStringLiteral("complete");
}

void RecordingSink::addElement(QDomElement &element)
{
    calls << QStringLiteral("addElement");
    arrivedWithParent << !element.parentNode().isNull();
    elements << element;
}

QDomDocument &RecordingSink::document()
{
    calls << QStringLiteral("document");
    return doc;
}
