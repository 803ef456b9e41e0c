/*
 * Logs the calls of a plugin describing itself and turns an element into one line of text that can
 * be compared.
 */
#include "recordingsink.h"

#include <QDomNamedNodeMap>

void RecordingSink::complete()
{
    calls << QStringLiteral("complete");
}

void RecordingSink::addElement(QDomElement &element)
{
    calls << QStringLiteral("addElement");
    // QDomElement is a shared handle: if the element is put into a document later, the stored copy
    // shows the new parent too. The state on arrival has to be noted now.
    arrivedWithParent << !element.parentNode().isNull();
    elements << element;
}

QDomDocument &RecordingSink::document()
{
    calls << QStringLiteral("document");
    return doc;
}

QString elementText(const QDomElement &element)
{
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList texts;
    for (int i = 0; i < attributes.count(); ++i)
        texts << attributes.item(i).nodeName() + QLatin1Char('=') + attributes.item(i).nodeValue();
    // The attribute map promises no order, so the texts are sorted. The tag name goes in front
    // afterwards to stay out of the sorting.
    texts.sort();
    texts.prepend(element.tagName());
    return texts.join(QLatin1Char(' '));
}

QString pluginDescriptionText()
{
    return QStringLiteral("section filename=os_mouseactionplugin ref=./mouseactionplugin.html "
                          "title=Mouse Action Tool");
}
